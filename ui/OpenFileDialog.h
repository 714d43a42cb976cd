// The open-file dialog `CD`. Title and filter are set before each use; the
// file name is kept from one use to the next, and a cancel leaves it as it was.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

class QWidget;

namespace ui {

class OpenFileDialog {
public:
    explicit OpenFileDialog(QWidget* owner);

    void setDialogTitle(const QString& title) { title_ = title; }
    // Pairs of a description and a pattern, all separated by vertical bars
    // ("Text files|*.txt|All|*.*"); one entry's patterns are separated by `;`.
    // Throws std::invalid_argument for an unpaired text.
    void setFilter(const QString& filter);
    // The full path of the file picked last; empty until a file is picked.
    const QString& fileName() const { return fileName_; }

    // Shows the dialog modally, starting with the file name held. The user
    // may type the name of a file that does not exist.
    void showOpen();

private:
    struct Entry {
        QString label;         // as the dialog lists it
        QStringList patterns;  // as the filter gave them
    };

    QWidget* owner_;
    QString title_;
    std::vector<Entry> entries_;
    QString fileName_;
};

}  // namespace ui
