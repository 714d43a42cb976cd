/*
 * Filters the rows of a file system model by name, with wildcards that setPatterns compiles once
 * and filterAcceptsRow tries on each file.
 */
#include "ui/qt/ExactNameFilter.h"

#include <QFileSystemModel>
#include <algorithm>

namespace ui {

ExactNameFilter::ExactNameFilter(QObject* parent) : QSortFilterProxyModel(parent) {}

void ExactNameFilter::setPatterns(const QStringList& patterns) {
    patterns_.clear();
    // fromWildcard anchors the expression at both ends: "*.txt" takes "a.txt" but neither
    // "a.txt.bak" nor "A.TXT".
    for (const QString& pattern : patterns)
        patterns_.push_back(QRegularExpression::fromWildcard(pattern, Qt::CaseSensitive));
    // Without this the rows would keep the result of the earlier patterns.
    invalidateFilter();
}

bool ExactNameFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (!files || patterns_.empty())
        return true;
    const QModelIndex entry = files->index(sourceRow, 0, sourceParent);
    if (files->isDir(entry))
        return true;
    const QString name = files->fileName(entry);
    return std::any_of(patterns_.begin(), patterns_.end(),
                       [&name](const QRegularExpression& pattern) { return pattern.match(name).hasMatch(); });
}

}  // namespace ui
