#pragma once

#include <memory>
#include <string>

#include "LumoBusiness63/data/Connection.h"
#include "LumoBusiness63/data/Value.h"

namespace LumoBusiness63 {

class IBox;
class IGoodsLabel;

//! The session values the host hands to the library, one record per process. Every window and
//! procedure reads them from here.
struct SessionContext {
    std::shared_ptr<Connection> connection;
    std::string connectionString;
    DateTime serverDate;
    std::string appPath;     //!< used as a plain prefix: carries its trailing "/"
    std::string operatorNo;  //!< the operator's user number ("Operator")
    std::string zone;
    std::string customerID;
    std::string softType;
    bool operatorCancel = false;
    std::string fBackDate;
    std::shared_ptr<IGoodsLabel> goodsLabelCallback;
    std::shared_ptr<IBox> boxCallback;
    std::string receiptMode;
    bool returnRepair = false;

    //! The host's connection; throws LumoError when none was given.
    Connection& Db() const;
};

//! The process-wide session.
SessionContext& Session();
//! Back to the state at library load (for tests and the demo host's restart).
void ResetSession();

}  // namespace LumoBusiness63
