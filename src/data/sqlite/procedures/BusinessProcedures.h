#pragma once

namespace LumoBusiness63 {

//! Registers the business database's stored procedures with the embedded engine (once per
//! process).
void RegisterBusinessProcedures();

}  // namespace LumoBusiness63
