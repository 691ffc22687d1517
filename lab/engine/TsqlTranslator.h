#pragma once
// Translation of T-SQL batches into SQLite statements plus what the runner needs around them.

#include "engine/Engine.h"
#include "engine/TsqlAst.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lab {

// Marks result columns SQL Server leaves unnamed (expressions without an alias).
inline constexpr char kUnnamedColumnMark = '\x01';

struct CompiledStatement {
    using Kind = tsql::Statement::Kind;
    Kind kind = Kind::Noop;
    int line = 1;

    // SQLite text: the statement itself (Select, Insert, Update, Delete) or a "SELECT expr"
    // computing a value (SetVariable, Print, If condition). Named parameters: @variables,
    // :sys_now, :sys_identity, :sys_scopeid, :sys_rowcount, :sys_trancount.
    std::string sql;
    std::vector<std::string> assignTargets;           // SELECT @x = …: variable per result column
    std::map<std::string, ColumnType> forcedTypes;    // result column name as emitted -> type
    std::map<std::string, std::string> variableTypes; // result column name -> variable giving its type

    // Exec
    std::string procedure;
    std::vector<tsql::ExecArgument> args;
    std::string returnVariable;

    // Declare: name, type, SQL of the initial value ("" = NULL)
    struct Declaration {
        std::string name;
        ColumnType type;
        std::string initSql;
    };
    std::vector<Declaration> declarations;
    std::string variable;                             // SetVariable target

    std::string option, optionValue;                  // SetOption
    std::vector<CompiledStatement> body, elseBody;    // If, Block
};

struct TranslatedBatch {
    std::vector<CompiledStatement> statements;
};

// T-SQL allows "#", "@" and "$" in variable names, SQLite parameters do not: those bytes
// travel as "$" and two hex digits. Both take and give lower-case "@name".
std::string sqliteParameter(const std::string &variable);
std::string variableOfParameter(const std::string &parameter);

// Declared type of a table's column; nullopt when the table or the column is unknown.
using ColumnTypeLookup = std::function<std::optional<ColumnType>(const std::string &table, const std::string &column)>;

// Parses and translates; throws SqlError (syntax, unknown dbo. function, bad argument counts).
// With `columns`, expressions whose type follows a column's declared type (ISNULL) get it.
std::shared_ptr<const TranslatedBatch> translateBatch(const std::string &tsql, const Engine &engine,
                                                      const ColumnTypeLookup &columns = {});

}  // namespace lab
