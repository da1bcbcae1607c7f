#pragma once

#include <memory>
#include <string>

#include "LumoBusiness63/SessionContext.h"
#include "LumoBusiness63/data/Connection.h"
#include "LumoBusiness63/data/Recordset.h"

namespace LumoBusiness63 {

//! The host's connection as record sets take it; throws LumoError when the host set none.
inline std::shared_ptr<Connection> HostConnection() {
    return Session().Db().shared_from_this();
}

//! The statement opened forward-only and read-only on the host's connection.
inline std::shared_ptr<Recordset> OpenOnHost(const std::string& sql) {
    auto rs = std::make_shared<Recordset>();
    rs->Open(sql, HostConnection(), CursorType::ForwardOnly, LockType::ReadOnly);
    return rs;
}

//! The first column of the first row of a read-only statement as text; "" for null or no row.
inline std::string FirstValueText(const std::string& sql) {
    auto rs = OpenOnHost(sql);
    std::string text = rs->Eof() ? std::string() : rs->GetValue(0).Text();
    rs->Close();
    return text;
}

}  // namespace LumoBusiness63
