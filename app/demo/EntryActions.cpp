/*
 * Keeps entry actions in a registry keyed by window name. The registry is a function-local static,
 * so it is built on first use, even when other files register from their own static initializers.
 * OkCancelButtons wires OK to accept and Cancel to reject.
 */
#include "EntryActions.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

#include "LumoBusiness63/data/NamedRegistry.h"

namespace LumoDemo {

namespace {
LumoBusiness63::NamedRegistry<EntryAction>& Actions() {
    static LumoBusiness63::NamedRegistry<EntryAction> actions;
    return actions;
}
}  // namespace

void RegisterEntryAction(const std::string& window, EntryAction action) {
    Actions().Register(window, std::move(action));
}

const EntryAction* FindEntryAction(const std::string& window) {
    return Actions().Find(window);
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
