// Which connection strings the ODBC driver takes, and how OLE DB strings for SQL Server become
// strings for an ODBC driver (docs/odbc.md).
#include <algorithm>
#include <cstdlib>

#include "LumoBusiness63/data/odbc/OdbcConnection.h"
#include "OdbcSupport.h"

namespace LumoBusiness63 {

namespace {

// The provider is matched by prefix, ignoring case and surrounding blanks; for example,
// "SQLOLEDB.1" and "MSOLEDBSQL19" match, while "sql" does not, because compare needs every
// character of the prefix.
bool IsSqlServerProvider(const std::string& provider) {
    const std::string p = ToLowerAscii(TrimBlanks(provider));
    for (const char* prefix : {"sqloledb", "sqlncli", "msoledbsql"})
        if (p.compare(0, std::char_traits<char>::length(prefix), prefix) == 0) return true;
    return false;
}

// The first of the keys that the string carries ("" when none).
std::string FirstOf(const ConnectionStringParts& parts, std::initializer_list<const char*> keys) {
    // The first key that is present ends the search even when its value is blank, so later aliases
    // are not consulted.
    for (const char* key : keys)
        if (parts.Has(key)) return TrimBlanks(parts.Get(key));
    return {};
}

bool IsYes(const std::string& value) {
    const std::string v = ToLowerAscii(TrimBlanks(value));
    // "SSPI" counts as yes alongside true/yes/1, and any other value, including empty, counts as
    // no.
    return v == "sspi" || v == "true" || v == "yes" || v == "1";
}

bool ContainsNoCase(const std::string& text, const std::string& part) {
    return ToLowerAscii(text).find(ToLowerAscii(part)) != std::string::npos;
}

// An ODBC attribute value: in braces when it could be read any other way.
std::string Braced(const std::string& value, bool always = false) {
    // A value is left unbraced only when it is non-empty, free of ; { } = and has no blank at
    // either end; otherwise each '}' is doubled inside the braces, so "a;b}" becomes "{a;b}}}" and
    // "" becomes "{}".
    const bool plain = !value.empty() && value.find_first_of(";{}=") == std::string::npos &&
                       value.front() != ' ' && value.back() != ' ';
    if (plain && !always) return value;
    std::string out = "{";
    for (char c : value) {
        out += c;
        if (c == '}') out += '}';
    }
    return out + "}";
}

// "(local)" and "." name this machine on Windows; ODBC drivers on Linux know it as localhost.
std::string HostName(std::string host) {
    // A blank host is also treated as this machine.
    host = TrimBlanks(host);
    if (host == "." || EqualsNoCase(host, "(local)") || EqualsNoCase(host, "(localhost)") ||
        host.empty())
        return "localhost";
    return host;
}

}  // namespace

bool OdbcConnection::Accepts(const ConnectionStringParts& parts) {
    // A string with Driver or DSN is used as it stands, and an OLE DB string is accepted only for
    // a SQL Server provider.
    return parts.Has("Driver") || parts.Has("DSN") || IsSqlServerProvider(parts.Get("Provider"));
}

std::string OdbcConnection::SqlServerDriver() {
    // The environment variable wins outright and is returned without checking that such a driver
    // is installed.
    if (const char* chosen = std::getenv("LUMO_SQLSERVER_ODBC_DRIVER"); chosen && *chosen)
        return chosen;
    std::vector<std::string> installed;
    try {
        // Any LumoError while allocating or enumerating makes the result empty, which
        // DriverManagerString reports as no driver installed.
        Odbc::Handle env(SQL_HANDLE_ENV, SQL_NULL_HANDLE);
        SQLSetEnvAttr(env.Get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3),
                      0);
        SQLUSMALLINT direction = SQL_FETCH_FIRST;
        for (;;) {
            // The buffers are sized in SQLWCHAR units. The reported length can exceed the buffer
            // when a name is truncated, so it is clamped to 511 before narrowing.
            SQLWCHAR name[512];
            SQLWCHAR attributes[2048];
            SQLSMALLINT nameLength = 0, attributesLength = 0;
            const SQLRETURN rc = SQLDriversW(env.Get(), direction, name, 512, &nameLength,
                                             attributes, 2048, &attributesLength);
            // Enumeration stops at the first call that does not succeed, such as SQL_NO_DATA after
            // the last driver.
            if (!Odbc::Succeeded(rc)) break;
            installed.push_back(Odbc::Narrow(
                name, static_cast<std::size_t>(std::clamp<SQLSMALLINT>(nameLength, 0, 511))));
            direction = SQL_FETCH_NEXT;
        }
    } catch (const LumoError&) {
        return {};
    }
    // The outer loop sets the preference: Driver 18 is chosen over 17 and 17 over FreeTDS,
    // whatever the installation order. Names must match exactly (ignoring case), and the installed
    // spelling is returned.
    for (const char* wanted :
         {"ODBC Driver 18 for SQL Server", "ODBC Driver 17 for SQL Server", "FreeTDS"})
        for (const std::string& name : installed)
            if (EqualsNoCase(name, wanted)) return name;
    return {};
}

bool OdbcConnection::IsDataSource(const std::string& name) {
    try {
        Odbc::Handle env(SQL_HANDLE_ENV, SQL_NULL_HANDLE);
        SQLSetEnvAttr(env.Get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3),
                      0);
        // Data sources are walked until the list ends or a call fails, and either outcome gives
        // false.
        for (SQLUSMALLINT direction = SQL_FETCH_FIRST;; direction = SQL_FETCH_NEXT) {
            SQLWCHAR source[512];
            SQLWCHAR description[1024];
            SQLSMALLINT sourceLength = 0, descriptionLength = 0;
            if (!Odbc::Succeeded(SQLDataSourcesW(env.Get(), direction, source, 512, &sourceLength,
                                                 description, 1024, &descriptionLength)))
                return false;
            // The length is clamped as in SqlServerDriver, and the wanted name is compared with
            // its blanks trimmed and ignoring case.
            if (EqualsNoCase(Odbc::Narrow(source, static_cast<std::size_t>(std::clamp<SQLSMALLINT>(
                                                      sourceLength, 0, 511))),
                             TrimBlanks(name)))
                return true;
        }
    } catch (const LumoError&) {
        return false;
    }
}

std::string OdbcConnection::MapOleDbString(const ConnectionStringParts& parts,
                                           const std::string& driver) {
    // The server is read from the first OLE DB or ODBC alias present.
    std::string server =
        FirstOf(parts, {"Data Source", "Server", "Address", "Addr", "Network Address"});
    if (server.empty())
        throw LumoError(ErrorNumber::DatabaseError,
                        "The connection string names no SQL Server (Data Source): " +
                            ConnectionStringParts::Masked(parts.Text()));
    // FreeTDS is recognised by either its project name or its Debian package name in the chosen
    // driver.
    const bool freeTds = ContainsNoCase(driver, "freetds") || ContainsNoCase(driver, "tdsodbc");
    // A protocol prefix is stripped only when something follows it, so "tcp:db1" becomes "db1"
    // while a bare "tcp:" is kept.
    for (const char* prefix : {"tcp:", "np:", "lpc:", "admin:"})
        if (server.size() > std::char_traits<char>::length(prefix) &&
            EqualsNoCase(server.substr(0, std::char_traits<char>::length(prefix)), prefix))
            server.erase(0, std::char_traits<char>::length(prefix));
    std::string port;
    // The port is split off before the instance so that the instance name does not carry it. For
    // example, "tcp:.\SQLEXPRESS,1433" becomes host "." (then "localhost"), instance "SQLEXPRESS"
    // and port "1433".
    if (auto comma = server.find(','); comma != std::string::npos) {
        port = TrimBlanks(server.substr(comma + 1));
        server = server.substr(0, comma);
    }
    std::string instance;
    if (auto slash = server.find('\\'); slash != std::string::npos) {
        instance = TrimBlanks(server.substr(slash + 1));
        server = server.substr(0, slash);
    }
    server = HostName(server);
    if (!instance.empty()) server += "\\" + instance;
    // Microsoft's drivers take the port after a comma in Server, giving
    // "localhost\SQLEXPRESS,1433"; FreeTDS gets it as a separate Port attribute instead.
    if (!port.empty() && !freeTds) server += "," + port;

    std::string out = "Driver=" + Braced(driver, /*always=*/true) + ";Server=" + Braced(server);
    if (!port.empty() && freeTds) out += ";Port=" + Braced(port);
    if (const std::string database = FirstOf(parts, {"Initial Catalog", "Database"});
        !database.empty())
        out += ";Database=" + Braced(database);
    // Either spelling of integrated security turns the login into a trusted connection.
    if (IsYes(parts.Get("Integrated Security")) || IsYes(parts.Get("Trusted_Connection"))) {
        out += ";Trusted_Connection=Yes";
    } else {
        // UID and PWD are always written and always braced, so an empty value becomes "{}" and a
        // password containing ';' or '}' survives intact; Password is preferred over PWD.
        out += ";UID=" + Braced(FirstOf(parts, {"User ID", "UID", "User"}), /*always=*/true);
        out += ";PWD=" + Braced(parts.Has("Password") ? parts.Get("Password") : parts.Get("PWD"),
                                /*always=*/true);
    }
    if (const std::string app = FirstOf(parts, {"Application Name"}); !app.empty())
        out += ";APP=" + Braced(app);
    if (const std::string wsid = FirstOf(parts, {"Workstation ID"}); !wsid.empty())
        out += ";WSID=" + Braced(wsid);
    // The FreeTDS client is asked for UTF-8.
    if (freeTds) out += ";ClientCharset=UTF-8";
    // Driver 18 insists on encryption with a trusted certificate; the OLE DB provider encrypted
    // only when the server asked for it.
    if (ContainsNoCase(driver, "ODBC Driver 18")) out += ";Encrypt=Optional";
    return out;
}

std::string OdbcConnection::DriverManagerString(const std::string& connectionString) {
    const ConnectionStringParts parts(connectionString);
    // Strings that already name a driver or DSN pass through byte for byte.
    if (parts.Has("Driver") || parts.Has("DSN")) return connectionString;
    if (!IsSqlServerProvider(parts.Get("Provider")))
        throw LumoError(ErrorNumber::DatabaseError,
                        "The connection string names no ODBC driver, data source or SQL Server "
                        "provider: " +
                            ConnectionStringParts::Masked(connectionString));
    // Every error message carries only the masked string, never the password.
    const std::string driver = SqlServerDriver();
    if (driver.empty())
        throw LumoError(
            ErrorNumber::DatabaseError,
            "No ODBC driver for SQL Server is installed: install FreeTDS (tdsodbc) or "
            "Microsoft's ODBC Driver for SQL Server, register it in odbcinst.ini, or name "
            "it in LUMO_SQLSERVER_ODBC_DRIVER (connection string: " +
                ConnectionStringParts::Masked(connectionString) + ")");
    return MapOleDbString(parts, driver);
}

}  // namespace LumoBusiness63
