#include "BusinessProcedures.h"

#include "LumoBusiness63/data/sqlite/SqliteConnection.h"

namespace LumoBusiness63 {

void RegisterBusinessProcedures() {}

}  // namespace LumoBusiness63
