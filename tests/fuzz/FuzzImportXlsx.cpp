// An .xlsx workbook from outside, its first sheet read by the workbook reader alone.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/data/Recordset.h"
#include "LumoBusiness63/import/ImportReader.h"

using namespace LumoBusiness63;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = LumoFuzz::WriteInput(data, size, "in.xlsx");
    try {
        auto rs = MakeXlsxReader("Sheet1")->Read(path);
        for (; !rs->Eof(); rs->MoveNext())
            for (int i = 0; i < rs->FieldCount(); ++i) (void)rs->GetValue(i).Text();
    } catch (const LumoError&) {
    }
    return 0;
}
