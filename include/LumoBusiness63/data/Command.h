#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "LumoBusiness63/data/Connection.h"
#include "LumoBusiness63/data/Driver.h"

namespace LumoBusiness63 {

enum class CommandType { Text = 1, Table = 2, StoredProc = 4, Unknown = 8 };

//! The parameters of a command, addressed by name without regard to case. Naming a parameter
//! of a stored procedure that was not appended asks the driver for the procedure's list first.
class Parameters {
  public:
    int Count() const { return static_cast<int>(items_.size()); }
    Parameter& operator[](const std::string& name);
    Parameter& operator[](int index);
    void Append(Parameter parameter);
    //! Replaces the list with the procedure's parameters as the driver describes them.
    void Refresh();
    void Clear() { items_.clear(); }
    std::vector<Parameter>& Items() { return items_; }

  private:
    friend class Command;
    explicit Parameters(class Command* owner) : owner_(owner) {}
    Parameter* FindByName(const std::string& name);

    class Command* owner_;
    std::vector<Parameter> items_;
    bool refreshed_ = false;
};

//! A command: a statement text or a stored procedure with named parameters in and out.
class Command {
  public:
    Command() : parameters_(this) {}
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    void SetActiveConnection(std::shared_ptr<Connection> connection) {
        connection_ = std::move(connection);
    }
    const std::shared_ptr<Connection>& ActiveConnection() const { return connection_; }
    void SetCommandText(std::string text) { text_ = std::move(text); }
    const std::string& CommandText() const { return text_; }
    void SetCommandType(CommandType type) { type_ = type; }
    CommandType GetCommandType() const { return type_; }

    LumoBusiness63::Parameters& Parameters() { return parameters_; }
    static Parameter CreateParameter(const std::string& name, DataType type,
                                     ParameterDirection direction, std::int64_t size = 0,
                                     Value value = {});

    //! Runs the command; output parameters come back in Parameters(). A row-returning
    //! procedure or statement gives a forward-only, read-only record set.
    std::shared_ptr<Recordset> Execute(std::int64_t* recordsAffected = nullptr);

  private:
    friend class LumoBusiness63::Parameters;
    std::shared_ptr<Connection> connection_;
    std::string text_;
    CommandType type_ = CommandType::Text;
    LumoBusiness63::Parameters parameters_;
};

}  // namespace LumoBusiness63
