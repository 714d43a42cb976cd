#include "ui/qt/OpenFileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QStringList>
#include <QTreeView>

#include "ui/qt/ExactNameFilter.h"

namespace ui {

namespace {

QStringList Patterns(const FilterEntry& entry) {
    QStringList patterns;
    for (const std::string& pattern : entry.patterns)
        patterns << QString::fromStdString(pattern);
    return patterns;
}

// Qt reads the patterns from the parentheses at the end of the label.
QString Label(const FilterEntry& entry) {
    const QString description = QString::fromStdString(entry.description);
    const QString inParentheses = QLatin1Char('(') + Patterns(entry).join(QLatin1Char(' ')) + QLatin1Char(')');
    return description.endsWith(inParentheses) ? description : description + QLatin1Char(' ') + inParentheses;
}

// Qt's dialog gives the detail columns fixed widths at its first size, and
// clips sizes, types and dates: they take the width of their texts, and the
// name the rest.
void FitColumns(QFileDialog& dialog) {
    auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!details)
        return;
    QHeaderView* header = details->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
}

}  // namespace

OpenFileDialog::OpenFileDialog(QWidget* owner) : owner_(owner) {}

void OpenFileDialog::ShowOpen() {
    QFileDialog dialog(owner_, title_);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    FitColumns(dialog);

    // Qt's own dialog only (a native one keeps its own matching).
    auto* exact = new ExactNameFilter(&dialog);
    dialog.setProxyModel(exact);
    if (!entries_.empty()) {
        QStringList labels;
        for (const FilterEntry& entry : entries_)
            labels << Label(entry);
        dialog.setNameFilters(labels);
        exact->setPatterns(Patterns(entries_.front()));
        QObject::connect(&dialog, &QFileDialog::filterSelected, exact, [this, exact](const QString& label) {
            for (const FilterEntry& entry : entries_)
                if (Label(entry) == label)
                    exact->setPatterns(Patterns(entry));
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
