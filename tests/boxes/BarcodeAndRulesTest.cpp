// The barcode section and the box-number rule hook.
#include <gtest/gtest.h>

#include "LumoBusiness63/boxes/mdlBarCodeShow.h"
#include "LumoBusiness63/boxes/mdlBoxes.h"
#include "support/TempDir.h"

using namespace LumoBusiness63;

namespace {

// Section positions start and end, the barcode, and the text GetBarcodeSection must return for
// them.
struct SectionCase {
    const char* name;
    long start, end;
    const char* barcode;
    const char* expected;
};

class BarcodeSection : public ::testing::TestWithParam<SectionCase> {
  protected:
    // The positions persist between calls, so they are put back to 0,0 to keep one case from
    // leaking into the next.
    void TearDown() override { mdlBarCodeShow::SetBarcodeSectionPositions(0, 0); }
};

TEST_P(BarcodeSection, CutsTheLookedUpPart) {
    const SectionCase& c = GetParam();
    mdlBarCodeShow::SetBarcodeSectionPositions(c.start, c.end);
    EXPECT_EQ(mdlBarCodeShow::GetBarcodeSection(c.barcode), c.expected);
}

// Positions are 1-based and inclusive, with count = end - start + 1: 3,8 on ABCDEFGHIJ gives
// CDEFGH. 0,0 only trims spaces. A start of 0 or a negative count such as 4,0 gives the whole
// barcode, and a count of 0 gives nothing. Quotes are doubled before the cut, so 1,4 on 1'234
// gives 1''2, and cuts count characters, not bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, BarcodeSection,
    ::testing::Values(SectionCase{"NoPositions", 0, 0, " 1234567890 ", "1234567890"},
                      SectionCase{"ThreeToEight", 3, 8, "ABCDEFGHIJ", "CDEFGH"},
                      SectionCase{"StartZeroWholeBarcode", 0, 8, "ABCDEFGHIJ", "ABCDEFGHIJ"},
                      SectionCase{"StartAfterEndCountZero", 5, 4, "ABCDEFGHIJ", ""},
                      SectionCase{"EndZeroCountZero", 1, 0, "ABCDEFGHIJ", ""},
                      SectionCase{"NegativeCountWholeBarcode", 4, 0, "ABCDEFGHIJ", "ABCDEFGHIJ"},
                      SectionCase{"ShorterThanTheCut", 3, 20, "ABCDE", "CDE"},
                      SectionCase{"StartPastTheEnd", 12, 20, "ABCDE", ""},
                      SectionCase{"QuoteDoubled", 0, 0, "12'34", "12''34"},
                      SectionCase{"QuoteDoubledBeforeTheCut", 1, 4, "1'234", "1''2"},
                      SectionCase{"CharactersNotBytes", 2, 3, "号码AB", "码A"}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty plugin folder offers no component, so the number, asterisks and all, comes back
// unchanged.
TEST(ApplyBoxRules, WithoutTheComponentTheNumberStays) {
    LumoTest::TempDir empty;
    Components::SetPluginFolder(empty.Path().string() + "/");
    std::string box = "*B-0001*";
    mdlBoxes::ApplyBoxRules(box);
    EXPECT_EQ(box, "*B-0001*");
    // The folder is reset so later tests do not load from it.
    Components::SetPluginFolder("");
}

TEST(ApplyBoxRules, TheSamplePluginRewritesPrintedLabels) {
    // As the expectations show, the sample component strips the asterisks and hyphen from a
    // printed label and leaves an already plain number alone.
    Components::SetPluginFolder(LUMO_BOX_RULES_PLUGIN_DIR);
    std::string printed = "*B-0001*", plain = "B0002";
    mdlBoxes::ApplyBoxRules(printed);
    mdlBoxes::ApplyBoxRules(plain);
    EXPECT_EQ(printed, "B0001");
    EXPECT_EQ(plain, "B0002");
    Components::SetPluginFolder("");
}

// A component that fails (or is of the wrong kind) must not cost the operator the box number.
TEST(ApplyBoxRules, AFailingComponentLeavesTheNumber) {
    struct Failing : BoxRulesComponent {
        void ProcessBoxNo(std::string&) override { throw std::runtime_error("site rule broken"); }
    };
    struct NotARule : Component {};
    std::string box = "B0001";
    // The second Register under the same id replaces the first for the later call.
    Components::Register(BoxRulesProgId, [] { return std::make_shared<Failing>(); });
    mdlBoxes::ApplyBoxRules(box);
    EXPECT_EQ(box, "B0001");
    // This component is registered under the rules id but does not derive from BoxRulesComponent.
    Components::Register(BoxRulesProgId, [] { return std::make_shared<NotARule>(); });
    mdlBoxes::ApplyBoxRules(box);
    EXPECT_EQ(box, "B0001");
    // Unregistered so that later tests fall back to the plugin folder.
    Components::Unregister(BoxRulesProgId);
}

// What a failing component wrote before it failed is no box number: the keyed one stays.
TEST(ApplyBoxRules, AComponentThatFailsAfterWritingLeavesTheNumber) {
    struct WritesThenFails : BoxRulesComponent {
        void ProcessBoxNo(std::string& boxNo) override {
            // ApplyBoxRules must not keep this write: the box stays B0001 even though B9999 was
            // assigned before the throw.
            boxNo = "B9999";
            throw std::runtime_error("site rule broken");
        }
    };
    std::string box = "B0001";
    Components::Register(BoxRulesProgId, [] { return std::make_shared<WritesThenFails>(); });
    mdlBoxes::ApplyBoxRules(box);
    Components::Unregister(BoxRulesProgId);
    EXPECT_EQ(box, "B0001");
}

}  // namespace
