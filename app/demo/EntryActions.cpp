#include "EntryActions.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <map>

namespace LumoDemo {

namespace {
std::map<std::string, EntryAction>& Actions() {
    static std::map<std::string, EntryAction> actions;
    return actions;
}
}  // namespace

void RegisterEntryAction(const std::string& window, EntryAction action) {
    Actions()[window] = std::move(action);
}

const EntryAction* FindEntryAction(const std::string& window) {
    auto it = Actions().find(window);
    return it == Actions().end() ? nullptr : &it->second;
}

QDialogButtonBox* OkCancelButtons(QDialog& dialog) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QString::fromUtf8("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QString::fromUtf8("取消"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return buttons;
}

}  // namespace LumoDemo
