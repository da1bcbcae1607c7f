#pragma once

#include <QWidget>
#include <string>

#include "LumoBusiness63/widgets/WhenModal.h"

namespace LumoDemo {

//! Presses and releases Enter on the widget, as a scanner ends a number.
void PressEnter(QWidget& target);

//! Saves a picture of the widget; returns an error text, or "".
std::string SaveScreenshot(QWidget& widget, const std::string& path);
//! Saves one picture of two windows, the second below the first; returns an error text, or "".
std::string SaveStacked(QWidget& top, QWidget& bottom, const std::string& path);

}  // namespace LumoDemo
