// The window's icon: the parcel of packaging/icons/parcel.txt, 32 by 32
// pixels in the 16 standard colours, drawn pixel for pixel as the Windows
// icon that scripts/make-window-icon.py writes from the same description.
#pragma once

#include <QIcon>

namespace ui {

QIcon WindowIcon();

}  // namespace ui
