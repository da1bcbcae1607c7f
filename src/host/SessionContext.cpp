/*
 * One process-wide SessionContext, built on first use; ResetSession assigns a fresh default over
 * it, and Db throws ObjectClosed until a connection is set.
 */
#include "LumoBusiness63/SessionContext.h"

#include "LumoBusiness63/data/LumoError.h"

namespace LumoBusiness63 {

SessionContext& Session() {
    static SessionContext session;
    return session;
}

void ResetSession() {
    Session() = SessionContext{};
}

Connection& SessionContext::Db() const {
    if (!connection)
        throw LumoError(ErrorNumber::ObjectClosed,
                        "No database connection: the host has not set Connect");
    return *connection;
}

}  // namespace LumoBusiness63
