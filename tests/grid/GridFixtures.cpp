/*
 * Shared helpers for the grid tests. GoodsLines builds an open local record set with one numbered
 * line per goods number. CheckedModel attaches QAbstractItemModelTester in warning mode and routes
 * its messages through a handler that fails the running test. ScriptedUiScope swaps a ScriptedUi
 * in for its lifetime and puts the previous service back on destruction.
 */
#include "GridFixtures.h"

#include <QLoggingCategory>

using namespace LumoBusiness63;

namespace LumoTest {

std::shared_ptr<Recordset> GoodsLines(const std::vector<std::string>& goods) {
    auto rs = std::make_shared<Recordset>();
    rs->Fields().Append("Goods_No", DataType::VarChar, 20);
    rs->Fields().Append("S1", DataType::Integer);
    rs->Fields().Append("S2", DataType::Integer);
    rs->Fields().Append("UnitPrice", DataType::Double);
    rs->Open();
    // n counts from 1, so the k-th goods gets S1 = k and UnitPrice = 10.5 * k. For example, the
    // second line gets S1 2 and UnitPrice 21.
    int n = 0;
    for (const std::string& g : goods) {
        rs->AddNew();
        rs->Collect("Goods_No", g);
        rs->Collect("S1", ++n);
        rs->Collect("S2", 0);
        rs->Collect("UnitPrice", 10.5 * n);
        rs->Update();
    }
    // The record set returns to its first line. An empty list has no line to move to, so this step
    // is skipped.
    if (!goods.empty()) rs->MoveFirst();
    return rs;
}

namespace {

QtMessageHandler previousHandler = nullptr;

void FailOnModelTestMessage(QtMsgType type, const QMessageLogContext& context,
                            const QString& text) {
    // Only categories starting with qt.modeltest fail the test. Every other message goes on to the
    // handler that was installed before, if there is one.
    if (context.category && QString(context.category).startsWith("qt.modeltest"))
        ADD_FAILURE() << "QAbstractItemModelTester: " << text.toStdString();
    else if (previousHandler)
        previousHandler(type, context, text);
}

}  // namespace

CheckedModel::CheckedModel(QAbstractItemModel* model)
    : tester_(model, QAbstractItemModelTester::FailureReportingMode::Warning) {
    previousHandler = qInstallMessageHandler(FailOnModelTestMessage);
}

CheckedModel::~CheckedModel() {
    qInstallMessageHandler(previousHandler);
}

ScriptedUiScope::ScriptedUiScope() : ui_(std::make_shared<ScriptedUi>()), previous_(SetUi(ui_)) {}

ScriptedUiScope::~ScriptedUiScope() {
    SetUi(previous_);
}

}  // namespace LumoTest
