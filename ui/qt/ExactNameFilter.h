// Keeps only the files whose names match the dialog's patterns exactly, in
// letter case too (Qt's own file dialog ignores case), and every folder so
// that the user can move through them.
#pragma once

#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QStringList>
#include <vector>

namespace ui {

class ExactNameFilter : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit ExactNameFilter(QObject* parent);

    // Wildcard patterns (`*`, `?`, `[...]`); none lets every file through.
    void setPatterns(const QStringList& patterns);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    std::vector<QRegularExpression> patterns_;
};

}  // namespace ui
