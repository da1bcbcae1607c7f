#pragma once

namespace LumoBusiness63::Odbc {

//! Makes every SQLite connection that this process opens from now on know the business
//! database's text comparison (collation TSQL) and the functions that translated statements
//! call. An SQLite ODBC driver that runs on the process's SQLite library opens its connections
//! the same way, so its data sources understand the translated dialect.
void ProvideSqliteDialect();

}  // namespace LumoBusiness63::Odbc
