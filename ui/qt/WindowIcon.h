// The window's icon: a parcel, 32 by 32 pixels in the 16 standard colours.
#pragma once

#include <QIcon>

namespace ui {

QIcon WindowIcon();

}  // namespace ui
