#pragma once
// The message-box service on real Qt boxes.

#include <functional>
#include <memory>

#include "platform/msgbox.h"

class QMessageBox;
class QWidget;

namespace plat {

// The box a request shows, built but not shown: caption, text, buttons,
// icon, default and Escape buttons. A request without an icon gets the one
// the system's boxes show by default: the exclamation mark for OK and
// OK/Cancel, the question mark for Yes/No and Yes/No/Cancel.
std::unique_ptr<QMessageBox> BuildQtMessageBox(const MessageBoxRequest& request, QWidget* parent);

// The answer (IDOK, IDYES, ...) of a box after it closed: the button that
// was clicked, or the Escape button's answer when the box was closed
// another way.
int QtMessageBoxAnswer(const QMessageBox& box);

// Installs the handler that shows real, application-modal boxes. parent
// chooses the window a box belongs to; without it, the active window.
void InstallQtMessageBoxes(std::function<QWidget*()> parent = {});

}  // namespace plat
