#pragma once
// Message boxes with the window system's style bits and results (MB_..., IDOK...).
#include <QWidget>
#include <string>

namespace murello::linuxqt {

int ShowMessageBox(QWidget* parent, const std::string& text, const std::string& caption, unsigned style);

}  // namespace murello::linuxqt
