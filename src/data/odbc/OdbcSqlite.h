#pragma once

#include <string>

#include "LumoBusiness63/data/Driver.h"

namespace LumoBusiness63::Odbc {

class Session;

//! Makes every SQLite connection that this process opens from now on know the business
//! database's text comparison (collation TSQL) and the functions that translated statements
//! call. An SQLite ODBC driver that runs on the process's SQLite library opens its connections
//! the same way, so its data sources understand the translated dialect.
void ProvideSqliteDialect();

//! Runs a batch of the business dialect on an SQLite data source: translated by the bridge,
//! its statements one by one, all or none of them where the batch must be atomic.
QueryResult ExecuteTranslated(Session& session, const std::string& batch);

}  // namespace LumoBusiness63::Odbc
