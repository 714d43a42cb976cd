/*
 * Turns a filter text into labelled entries and runs Qt's file dialog over them, narrowing its
 * list through an ExactNameFilter. setFilter stores the entries that showOpen reads, so a filter
 * applies only to showings after it. The picked path stays in fileName_ and preselects that file
 * at the next showing.
 */
#include "ui/OpenFileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <stdexcept>

#include "ui/ExactNameFilter.h"

namespace ui {

OpenFileDialog::OpenFileDialog(QWidget* owner) : owner_(owner) {}

void OpenFileDialog::setFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    // split keeps empty parts, so an empty text gives one part and "A|*.txt|" gives three: both
    // throw.
    if (parts.size() % 2 != 0)
        throw std::invalid_argument("the file filter \"" + filter.toStdString() +
                                    "\" does not pair each description with a pattern");
    std::vector<Entry> entries;
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const QString& description = parts[i];
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        // Qt reads the patterns from the parentheses at the end of the label.
        const QString inParentheses = QLatin1Char('(') + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
        // "Logs" with "*.txt;*.log" becomes "Logs (*.txt *.log)"; a description that already ends
        // so stays as it is.
        QString label = description.endsWith(inParentheses) ? description : description + QLatin1Char(' ') + inParentheses;
        entries.push_back({std::move(label), std::move(patterns)});
    }
    // Replaced only once the whole text has parsed, so a throw leaves the earlier entries in
    // place.
    entries_ = std::move(entries);
}

void OpenFileDialog::showOpen() {
    QFileDialog dialog(owner_, title_);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);

    // Qt's own dialog only (a native one keeps its own matching).
    auto* exact = new ExactNameFilter(&dialog);
    dialog.setProxyModel(exact);
    if (!entries_.empty()) {
        QStringList labels;
        for (const Entry& entry : entries_)
            labels << entry.label;
        dialog.setNameFilters(labels);
        // The connection below reports later choices only, so the first entry's patterns are set
        // here.
        exact->setPatterns(entries_.front().patterns);
        QObject::connect(&dialog, &QFileDialog::filterSelected, exact, [this, exact](const QString& label) {
            for (const Entry& entry : entries_)
                if (entry.label == label)
                    exact->setPatterns(entry.patterns);
        });
    }
    if (!fileName_.isEmpty())
        dialog.selectFile(fileName_);

    if (dialog.exec() != QDialog::Accepted)
        return;
    const QStringList picked = dialog.selectedFiles();
    if (!picked.isEmpty())
        fileName_ = QDir::toNativeSeparators(picked.front());
}

}  // namespace ui
