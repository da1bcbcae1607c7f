#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace LumoBusiness63 {

//! Every error number the library raises, in one table. The platform's numbers keep their values
//! so that code comparing them behaves as on the original platform.
namespace ErrorNumber {
// The language runtime's numbers.
inline constexpr std::int32_t InvalidCall = 5;  //!< invalid procedure call or argument
inline constexpr std::int32_t Overflow = 6;
inline constexpr std::int32_t OutOfMemory = 7;
inline constexpr std::int32_t SubscriptOutOfRange = 9;
inline constexpr std::int32_t TypeMismatch = 13;
inline constexpr std::int32_t FileNotFound = 53;
inline constexpr std::int32_t PathFileAccessError = 75;
inline constexpr std::int32_t PathNotFound = 76;
inline constexpr std::int32_t ObjectNotSet = 91;           //!< object variable not set
inline constexpr std::int32_t InvalidPropertyIndex = 381;  //!< a grid row or column outside it
inline constexpr std::int32_t CannotCreateObject = 429;    //!< a companion component
inline constexpr std::int32_t ApplicationDefined = 1004;   //!< the spreadsheet refused
inline constexpr std::int32_t NotInExpectedFormat = 3274;  //!< a collector file
// The data access numbers.
inline constexpr std::int32_t InvalidArgument = -2146825287;   // 0x800A0BB9
inline constexpr std::int32_t NoCurrentRecord = -2146825267;   // 0x800A0BCD
inline constexpr std::int32_t ItemNotFound = -2146825023;      // 0x800A0CC1
inline constexpr std::int32_t ObjectClosed = -2146824584;      // 0x800A0E78
inline constexpr std::int32_t NotSupported = -2146825037;      // 0x800A0CB3
inline constexpr std::int32_t ReadOnly = -2146825035;          // 0x800A0CB5 (lock type)
inline constexpr std::int32_t DatabaseError = -2147467259;     // 0x80004005
inline constexpr std::int32_t SyntaxError = -2147217900;       // 0x80040E14
inline constexpr std::int32_t CriteriaMismatch = -2147217913;  // 0x80040E07
inline constexpr std::int32_t RowNotLocated = -2147217864;     // 0x80040E38
inline constexpr std::int32_t BadFile = -2147217887;           // 0x80040E21
inline constexpr std::int32_t Timeout = -2147217871;           // 0x80040E31
inline constexpr std::int32_t CannotConvert = -2147217913;     // 0x80040E07
inline constexpr std::int32_t DataOverflow = -2147217833;      // 0x80040E57
}  // namespace ErrorNumber

//! The error in flight: number and description stay as the first failure set them; the source
//! grows into a trail as procedures pass the error on; line is the statement number in the
//! procedure currently handling it.
class LumoError : public std::exception {
  public:
    LumoError(std::int32_t number, std::string description, std::string source = {}, int line = 0)
        : number_(number),
          description_(std::move(description)),
          source_(std::move(source)),
          line_(line) {}

    std::int32_t Number() const noexcept { return number_; }
    const std::string& Description() const noexcept { return description_; }
    const std::string& Source() const noexcept { return source_; }
    int Line() const noexcept { return line_; }

    //! Appends " --> name[line]" to the source and records line as the current statement.
    void AddTrail(const std::string& procedure, int line);

    const char* what() const noexcept override { return description_.c_str(); }

    //! The database server's own number for the error (241, 8152, ...); 0 when it has none.
    std::int32_t ServerNumber() const noexcept { return serverNumber_; }
    LumoError& WithServerNumber(std::int32_t number) noexcept {
        serverNumber_ = number;
        return *this;
    }

  private:
    std::int32_t number_;
    std::string description_;
    std::string source_;
    int line_;
    std::int32_t serverNumber_ = 0;
};

}  // namespace LumoBusiness63
