// The font the whole program shows its texts in.
#pragma once

namespace ui {

// The window was laid out for an 8-point font: at Qt's usual 9 points the
// frame's caption runs into the path box. Keeps the toolkit's family and sets
// 8 points for every window, box and dialog. Call after QApplication exists.
void UseDefaultFont();

}  // namespace ui
