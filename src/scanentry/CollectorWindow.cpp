/*
 * Drives one collector run from the window: the file is chosen and opened, then cloned and
 * gathered with a progress bar, and finally the error lines are offered for viewing. The gathering
 * and running flags are set only after the file is accepted, and they are cleared on success and
 * on any exception. The step numbers reach the error box.
 */
#include "LumoBusiness63/scanentry/CollectorWindow.h"

#include <QApplication>
#include <QProgressBar>

#include "LumoBusiness63/resultview/frmShowData.h"
#include "LumoBusiness63/services/ErrorTrail.h"
#include "LumoBusiness63/services/UiService.h"
#include "LumoBusiness63/widgets/WindowRoutines.h"

namespace LumoBusiness63 {

namespace {

// Scans arrive faster than a repaint is needed; the progress bar is redrawn this often.
constexpr qint64 RepaintMilliseconds = 100;

void OfferErrorLines(QWidget& window, const std::shared_ptr<Recordset>& errors) {
    if (!errors || errors->RecordCount() == 0) return;
    if (Ui().Message("有部分数据未导入到系统,是否查看错误信息?", MessageIcon::Question,
                     MessageButtons::YesNo, DefaultButton::First, "条形码") != MessageResult::Yes)
        return;
    frmShowData form(&window);
    form.RecordSet(errors);
    form.Caption("数据采集错误信息");
    form.ShowModal();
}

}  // namespace

void GatherProgressBar::Begin(long lines) {
    SetBusyCursor(&window_, true);
    // At least 1, so an empty run still gets a usable range.
    bar_.setMaximum(static_cast<int>(std::max(lines, 1L)));
    bar_.setValue(0);
    bar_.show();
    QApplication::processEvents();
    clock_.start();
}

void GatherProgressBar::Step(long done) {
    bar_.setValue(static_cast<int>(done));
    // Repaints at most every 100 ms, and user input stays queued so a click cannot act while lines
    // are taken.
    if (clock_.elapsed() < RepaintMilliseconds) return;
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    clock_.restart();
}

void GatherProgressBar::End() noexcept {
    SetBusyCursor(&window_, false);
    bar_.hide();
}

void RunCollector(QWidget& window, QProgressBar& bar, bool& gathering, bool& running,
                  const CollectorSteps& steps) {
    GatherProgressBar progress(window, bar);
    Steps at;
    try {
        at(1);
        FileDialogRequest request;
        request.title = "选择数据采集文件";
        request.filter = "文本文档(*.txt)|*.txt|所有文件(*.*)|*.*";
        at(2);
        const GatherFileCheck check = steps.open(Ui().ChooseFile(request).value_or(""));
        if (!check.accepted) {
            std::string text = "数据采集文件格式不正确!";
            if (!check.problem.empty()) text += "\r\n" + check.problem;
            Ui().Message(text, MessageIcon::Critical, MessageButtons::OK, DefaultButton::First,
                         "数据采集");
            return;
        }
        gathering = true;
        running = true;
        at(3);
        steps.clone();
        at(4);
        steps.gather(progress);
        at(5);
        OfferErrorLines(window, steps.errors());
        running = false;
        gathering = false;
    } catch (...) {
        gathering = false;
        running = false;
        progress.End();
        ShowErrorBox("数据采集出错,请重试!", "错误", at);
    }
}

}  // namespace LumoBusiness63
