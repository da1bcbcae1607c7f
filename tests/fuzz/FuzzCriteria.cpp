// Filter and Find texts on a local record set: a malformed criterion is refused with a LumoError,
// never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <string>

#include "LumoBusiness63/data/LumoError.h"
#include "LumoBusiness63/data/Recordset.h"

using namespace LumoBusiness63;

namespace {

// Built once per process and never rebuilt, so every run shares these five records and starts from
// the filter and position the previous run left. The second try block clears the filter before its
// Find.
Recordset& Sample() {
    static Recordset* rs = [] {
        auto* r = new Recordset;
        r->Fields().Append("Goods_No", DataType::VarChar, 20);
        r->Fields().Append("Quantity", DataType::Integer);
        r->Fields().Append("Price", DataType::Double);
        r->Fields().Append("BillDate", DataType::Date);
        r->Fields().Append("Posted", DataType::Boolean);
        r->Open();
        // The goods numbers include a quote, an empty text, a star and a percent sign, so criteria
        // that compare against Goods_No meet those characters in the data.
        const char* goods[] = {"G001", "G'02", "", "g003*", "G%04"};
        for (int i = 0; i < 5; ++i) {
            r->AddNew();
            r->Collect("Goods_No", Value(goods[i]));
            // The third record's Quantity is never set, which gives criteria a missing value to
            // meet. The others get i * 7 - 3: -3, 4, 18 and 25 for i = 0, 1, 3 and 4.
            if (i != 2) r->Collect("Quantity", Value(i * 7 - 3));
            r->Collect("Price", Value(i * 1.25));
            // The dates run from the 28th of month 1 to the 28th of month 5; the 28th exists in
            // every month, February included.
            r->Collect("BillDate", Value(DateTime::FromParts(2024, 1 + i, 28, 0, 0, 0)));
            r->Collect("Posted", Value(i % 2 == 0));
            r->Update();
        }
        return r;
    }();
    return *rs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Recordset& rs = Sample();
    try {
        // A malformed filter may throw from SetFilter or from the walk below. Only LumoError is
        // caught, so any other exception escapes and ends the run as a failure.
        rs.SetFilter(text);
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) (void)rs.Collect("Goods_No");
    } catch (const LumoError&) {
    }
    try {
        // This has its own try, so a filter refused above cannot skip the Find. Clearing the
        // filter first gives Find all five records to search.
        rs.SetFilter("");
        rs.MoveFirst();
        rs.Find(text);
    } catch (const LumoError&) {
    }
    return 0;
}
