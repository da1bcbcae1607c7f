// Registers the library's windows and companion components when the host loads it.
namespace LumoBusiness63 {
namespace {

struct LibraryRegistration {
    LibraryRegistration() {}
};

const LibraryRegistration registration;

}  // namespace
}  // namespace LumoBusiness63
