// The open-file dialog `CD` on Qt's own file dialog, which lists only files
// whose names match the filter's patterns exactly, letter case included.
#pragma once

#include <QString>
#include <vector>

#include "ui/FormView.h"
#include "ui/file_filter.h"

class QWidget;

namespace ui {

class OpenFileDialog : public FileDialog {
public:
    explicit OpenFileDialog(QWidget* owner);

    void SetDialogTitle(const std::string& title) override { title_ = QString::fromStdString(title); }
    void SetFilter(const std::string& filter) override { entries_ = ParseFilter(filter); }
    // Starts with the file name held. The user may type the name of a file
    // that does not exist.
    void ShowOpen() override;
    std::string FileName() const override { return fileName_.toStdString(); }

private:
    QWidget* owner_;
    QString title_;
    std::vector<FilterEntry> entries_;
    QString fileName_;
};

}  // namespace ui
