#pragma once

#include <functional>
#include <string>

class QDialog;
class QDialogButtonBox;

namespace LumoDemo {

class DemoHost;

//! What a button of the entry panel does for its window: asks the operator for the call's
//! arguments and calls the library's entry method.
using EntryAction = std::function<void(DemoHost&)>;

void RegisterEntryAction(const std::string& window, EntryAction action);
//! nullptr when the window has no action.
const EntryAction* FindEntryAction(const std::string& window);

//! "确定" and "取消" for a dialog of the host, in the application's language: OK (also Enter)
//! accepts, Cancel (also Esc) rejects.
QDialogButtonBox* OkCancelButtons(QDialog& dialog);

}  // namespace LumoDemo
