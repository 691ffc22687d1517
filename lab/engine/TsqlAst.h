#pragma once
// Syntax tree of the T-SQL subset the lab understands.

#include "engine/Value.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace lab::tsql {

struct Select;
struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

struct Expr {
    enum class Kind {
        Number,       // text: as written
        String,       // text: the value
        Null,
        Column,       // parts: [qualifier…, name]
        Star,         // parts: [qualifier…] (empty for a bare *)
        Variable,     // text: "@name" in lower case; display: as written
        SysVariable,  // text: "@@name" in lower case
        Unary,        // text: "-", "+", "~"; args[0]
        Binary,       // text: "+", "-", "*", "/", "%", "&", "|", "^"; args[0], args[1]
        Compare,      // text: "=", "<>", "<", ">", "<=", ">="; args[0], args[1]
        And,
        Or,
        Not,
        Function,     // text: lower-case name; args; distinct; star (COUNT(*))
        DboFunction,  // text: name as written (without "dbo."); args
        Cast,         // castDecl/castType; args[0]; style (-1 = none)
        Case,         // operand (may be null), whens, elseExpr (may be null)
        Between,      // args[0] BETWEEN args[1] AND args[2]; negated
        InList,       // args[0] IN (args[1..]); negated
        InSelect,     // args[0] IN (select); negated
        Exists,       // select; negated
        Subquery,     // select
        IsNull,       // args[0] IS [NOT] NULL; negated
        Like,         // args[0] LIKE args[1] [ESCAPE args[2]]; negated
    };
    Kind kind = Kind::Null;
    std::string text;
    std::string display;
    std::vector<std::string> parts;
    std::vector<ExprPtr> args;
    std::shared_ptr<Select> select;
    bool negated = false;
    bool distinct = false;
    bool star = false;
    std::string castDecl;
    ColumnType castType;
    int style = -1;
    ExprPtr operand;
    std::vector<std::pair<ExprPtr, ExprPtr>> whens;
    ExprPtr elseExpr;
    int line = 1;
    int depth = 1;   // height of the tree below, bounded by the parser
};

struct TableSource {
    enum class Kind { Table, Derived, Join };
    Kind kind = Kind::Table;
    std::string name;                    // table name (schema prefix dropped)
    std::string alias;                   // empty when none
    std::shared_ptr<Select> derived;
    std::string joinType;                // "JOIN", "LEFT JOIN", "RIGHT JOIN", "FULL JOIN", "CROSS JOIN"
    std::unique_ptr<TableSource> left, right;
    ExprPtr on;
};

struct SelectItem {
    ExprPtr expr;
    std::string alias;
    bool hasAlias = false;
    std::string assignVariable;          // SELECT @x = expr
};

struct OrderItem {
    ExprPtr expr;
    bool descending = false;
};

struct Select {
    bool distinct = false;
    ExprPtr top;
    std::vector<SelectItem> items;
    std::unique_ptr<TableSource> from;
    ExprPtr where;
    std::vector<ExprPtr> groupBy;
    ExprPtr having;
    std::vector<OrderItem> orderBy;
    std::vector<std::pair<bool, std::shared_ptr<Select>>> unions;   // (ALL, select)
};

struct ExecArgument {
    std::string name;                    // "@param" as written, or empty
    enum class Kind { Value, Variable, Default } kind = Kind::Value;
    Value value;                         // Kind::Value
    std::string variable;                // Kind::Variable: lower-case "@name"
    bool output = false;
};

struct VariableDeclaration {
    std::string name;                    // lower-case "@name"
    ColumnType type;
    ExprPtr init;
};

struct Statement {
    enum class Kind {
        Select, Insert, Update, Delete, Exec, Declare, SetVariable, SetOption,
        BeginTran, CommitTran, RollbackTran, If, Block, Print, Return, Noop
    };
    Kind kind = Kind::Noop;
    int line = 1;

    std::shared_ptr<Select> select;      // Select; Insert … SELECT
    // Insert / Update / Delete
    std::string table;                   // Insert target; Update/Delete target as written (name or alias)
    std::vector<std::string> columns;    // Insert column list
    std::vector<std::vector<ExprPtr>> rows;
    bool defaultValues = false;
    std::vector<std::pair<std::string, ExprPtr>> sets;
    std::unique_ptr<TableSource> from;
    ExprPtr where;
    // Exec
    std::string procedure;
    std::vector<ExecArgument> args;
    std::string returnVariable;
    // Declare / SetVariable
    std::vector<VariableDeclaration> declarations;
    std::string variable;
    std::string assignOperator;          // "=", "+=", "-=" …
    ExprPtr value;                       // SetVariable, Print, If condition
    // SetOption
    std::string option, optionValue;
    // If / Block
    std::vector<Statement> body, elseBody;
};

// Parses a batch; throws SqlError (102, 105, 113 …) with the line of the fault.
std::vector<Statement> parseBatch(const std::string &text);

}  // namespace lab::tsql
