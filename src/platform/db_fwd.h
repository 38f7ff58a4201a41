#pragma once

#include <memory>

// The engine's classes for headers that only hold or pass them; platform/db_engine.h defines them.
class Database;
class Recordset;
using Recordset_ptr = std::shared_ptr<Recordset>;
