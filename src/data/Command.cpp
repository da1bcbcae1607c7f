/*
 * Keeps a command's parameters and runs the command over its connection. Parameters are looked up
 * by name without regard to case. For a stored-procedure command that has a connection, a name not
 * yet in the list triggers a Refresh: the driver describes the procedure, and values already set
 * on matching names are kept. Execute sends text and table commands to the connection and refuses
 * parameters for them. It calls stored procedures through the driver with the parameter list and
 * wraps any rows in a forward-only, read-only recordset.
 */
#include "LumoBusiness63/data/Command.h"

#include "LumoBusiness63/data/LumoError.h"

namespace LumoBusiness63 {

Parameter* Parameters::FindByName(const std::string& name) {
    for (auto& p : items_)
        if (EqualsNoCase(p.name, name)) return &p;
    return nullptr;
}

// A refresh is tried only until one has run. A name still missing after it, or on any other
// command type, throws ItemNotFound.
Parameter& Parameters::operator[](const std::string& name) {
    if (Parameter* p = FindByName(name)) return *p;
    if (!refreshed_ && owner_->type_ == CommandType::StoredProc && owner_->connection_) {
        Refresh();
        if (Parameter* p = FindByName(name)) return *p;
    }
    throw LumoError(ErrorNumber::ItemNotFound,
                    "Item cannot be found in the collection corresponding to the requested name "
                    "or ordinal: parameter '" +
                        name + "' of '" + owner_->text_ + "'");
}

// Ordinals are zero-based; anything outside 0..Count()-1 throws instead of indexing past the list.
Parameter& Parameters::operator[](int index) {
    if (index < 0 || index >= Count())
        throw LumoError(ErrorNumber::ItemNotFound,
                        "Item cannot be found in the collection corresponding to the requested "
                        "name or ordinal: parameter " +
                            std::to_string(index));
    return items_[static_cast<std::size_t>(index)];
}

// Names are unique without regard to case, so appending "ID" when "id" is present throws.
void Parameters::Append(Parameter parameter) {
    if (FindByName(parameter.name))
        throw LumoError(ErrorNumber::InvalidArgument,
                        "The parameter '" + parameter.name + "' is already in the collection");
    items_.push_back(std::move(parameter));
}

// The described list replaces the old one wholesale, so a hand-appended parameter whose name the
// driver does not report is dropped.
void Parameters::Refresh() {
    if (!owner_->connection_)
        throw LumoError(ErrorNumber::ObjectClosed,
                        "The command has no active connection to describe '" + owner_->text_ + "'");
    auto described = owner_->connection_->Driver().DescribeProcedure(owner_->text_);
    // Values already given to parameters of the same name survive the refresh.
    for (auto& p : described)
        if (Parameter* old = FindByName(p.name)) p.value = old->value;
    items_ = std::move(described);
    refreshed_ = true;
}

Parameter Command::CreateParameter(const std::string& name, DataType type,
                                   ParameterDirection direction, std::int64_t size, Value value) {
    return Parameter{name, type, direction, size, std::move(value)};
}

// recordsAffected, when given, is set from the driver's count. A procedure that returns no rows
// yields an empty recordset, not null.
std::shared_ptr<Recordset> Command::Execute(std::int64_t* recordsAffected) {
    if (!connection_)
        throw LumoError(ErrorNumber::ObjectClosed, "The command has no active connection");
    if (text_.empty()) throw LumoError(ErrorNumber::InvalidArgument, "The command has no text");
    // Text and table commands go through Connection::Execute with the matching option; only the
    // procedure path passes parameters on.
    if (type_ != CommandType::StoredProc) {
        if (parameters_.Count() > 0)
            throw LumoError(ErrorNumber::NotSupported,
                            "Parameters are supported for stored-procedure commands only");
        return connection_->Execute(
            text_, recordsAffected,
            type_ == CommandType::Table ? CommandOption::Table : CommandOption::Text);
    }
    // Parameters reach the driver in list order, as Append or Refresh left them.
    QueryResult result = connection_->Driver().CallProcedure(text_, parameters_.Items());
    if (recordsAffected) *recordsAffected = result.recordsAffected;
    if (!result.hasRows) return std::make_shared<Recordset>();
    return Recordset::FromResult(std::move(result), connection_, text_, CursorType::ForwardOnly,
                                 LockType::ReadOnly);
}

}  // namespace LumoBusiness63
