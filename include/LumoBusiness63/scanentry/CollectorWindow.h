#pragma once

#include <QElapsedTimer>
#include <functional>
#include <memory>
#include <string>

#include "LumoBusiness63/scanentry/CollectorRun.h"

class QProgressBar;
class QWidget;

namespace LumoBusiness63 {

//! The progress bar of a collector run along the window's bottom edge, with the hourglass over
//! the window. Besides the one round of pending messages before the pass, the window repaints now
//! and then so that a long run shows its progress; the operator's input waits until the run is
//! over.
class GatherProgressBar : public GatherProgress {
  public:
    GatherProgressBar(QWidget& window, QProgressBar& bar) : window_(window), bar_(bar) {}
    void Begin(long lines) override;
    void Step(long done) override;
    void End() noexcept override;

  private:
    QWidget& window_;
    QProgressBar& bar_;
    QElapsedTimer clock_;
};

//! The steps of one window's collector run, as its sheet provides them.
struct CollectorSteps {
    std::function<GatherFileCheck(const std::string& path)> open;  //!< OpenGatherFile
    std::function<void()> clone;                                   //!< CloneGatherData
    std::function<void(GatherProgress&)> gather;                   //!< the pass over the lines
    std::function<std::shared_ptr<Recordset>()> errors;            //!< the error lines of the run
};

//! The steps of a sheet that has OpenGatherFile, CloneGatherData, GatherLines and ErrorLines.
template <class Sheet>
CollectorSteps CollectorStepsOf(Sheet& sheet) {
    return {[&sheet](const std::string& path) { return sheet.OpenGatherFile(path); },
            [&sheet] { sheet.CloneGatherData(); },
            [&sheet](GatherProgress& progress) { sheet.GatherLines(progress); },
            [&sheet] { return sheet.ErrorLines(); }};
}

//! The click on "数据采集(&G)" of an entry window: the file dialog ("选择数据采集文件"); a file
//! that is not chosen, cannot be read or lacks the required column gives "数据采集文件格式不正确!"
//! (critical, "数据采集") and changes nothing; otherwise the gathering flag and `running` are set,
//! the file is copied and its lines taken, and refused lines are offered ("有部分数据未导入到系统,
//! 是否查看错误信息?", Yes shows them in frmShowData as "数据采集错误信息"). Both flags are cleared
//! on every exit; a failure of the run shows "数据采集出错,请重试!" ("错误") and keeps what was
//! taken.
void RunCollector(QWidget& window, QProgressBar& bar, bool& gathering, bool& running,
                  const CollectorSteps& steps);

}  // namespace LumoBusiness63
