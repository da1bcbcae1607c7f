// A saved record-set file from outside: opened, read row by row and saved again, or refused with
// a LumoError.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/data/Recordset.h"

using namespace LumoBusiness63;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = LumoFuzz::WriteInput(data, size, "saved.rs");
    try {
        Recordset rs;
        rs.OpenFile(path);
        for (; !rs.Eof(); rs.MoveNext())
            for (int i = 0; i < rs.FieldCount(); ++i) (void)rs.GetValue(i).Text();
        rs.MoveFirst();
        (void)rs.GetString(-1, "\t", "\n", "NULL");
        rs.Save(path + ".again");
    } catch (const LumoError&) {
    }
    return 0;
}
