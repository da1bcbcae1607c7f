#pragma once

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QWidget>

namespace LumoBusiness63 {

//! A count box with its up-down buttons: the buttons step the box's number within min and max;
//! what the operator types stays as typed.
inline QWidget* WithUpDown(QLineEdit* box, const char* name, int min, int max, QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    box->setParent(holder);
    box->setMaximumWidth(48);
    row->addWidget(box);
    auto step = [box, min, max](int by) {
        const int next = std::clamp(box->text().toInt() + by, min, max);
        box->setText(QString::number(next));
    };
    for (auto [text, by] : {std::pair{"▲", 1}, std::pair{"▼", -1}}) {
        auto* button = new QToolButton(holder);
        button->setObjectName(QString::fromUtf8(name) + (by > 0 ? "Up" : "Down"));
        button->setText(QString::fromUtf8(text));
        button->setAutoRepeat(true);
        QObject::connect(button, &QToolButton::clicked, box, [step, by = by] { step(by); });
        row->addWidget(button);
    }
    return holder;
}

}  // namespace LumoBusiness63
