// Tokenizer and recursive-descent parser of the T-SQL subset.
#include "engine/TsqlAst.h"

#include <algorithm>
#include <set>

namespace lab::tsql {

namespace {

// Packs an error number, message and line into an SqlError for the caller to throw. Every lexical
// and syntax failure below goes through it, so each one carries the line where the fault sits.
SqlError syntaxError(int number, std::string message, int line)
{
    SqlError e;
    e.number = number;
    e.message = std::move(message);
    e.line = line;
    return e;
}

// ---------------------------------------------------------------- tokens

enum class Tok { End, Ident, QuotedIdent, Variable, SysVariable, String, Number, Op };

// One lexical unit. For strings, text is the unquoted value with doubled quotes collapsed, while
// raw keeps the quotes and any N prefix. fail() shows text for strings and raw for every other
// kind.
struct Token {
    Tok kind = Tok::End;
    std::string text;   // identifier without brackets, string value, number, operator, "@name"
    std::string raw;    // as written, for messages
    // Line of the token's first character, taken before any newline inside the token is counted.
    int line = 1;
};

bool identStart(unsigned char c)
{
    // Besides ASCII letters and underscore, '#' and every byte of 0x80 or above may start a name,
    // so the bytes of a multi-byte UTF-8 character never split an identifier.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '#' || c >= 0x80;
}

bool identPart(unsigned char c)
{
    // Digits, '@' and '$' may follow the first character, so "@a@b" and "col$1" each stay one
    // token.
    return identStart(c) || (c >= '0' && c <= '9') || c == '@' || c == '$';
}

std::vector<Token> tokenize(const std::string &s)
{
    // Scans the batch once, left to right, emitting tokens in order and ending with exactly one
    // End token. The parser relies on that final End to keep peek() and next() inside the vector.
    std::vector<Token> out;
    size_t i = 0, n = s.size();
    // Starts at 1 and rises at each newline, including those inside strings, quoted names and
    // block comments, so later tokens keep correct lines.
    int line = 1;
    // tokLine is passed in rather than read from line, because readQuoted may already have moved
    // line past the token's start.
    auto push = [&](Tok kind, std::string text, std::string raw, int tokLine) {
        Token t;
        t.kind = kind;
        t.text = std::move(text);
        t.raw = std::move(raw);
        t.line = tokLine;
        out.push_back(std::move(t));
    };
    // The text up to the closing `close` (a doubled one stands for itself), `i` standing past the
    // opening one; leaves `i` past the closing one.
    auto readQuoted = [&](char close, int tokLine) {
        std::string value;
        while (i < n) {
            if (s[i] == close) {
                // Two closing characters in a row stand for one: 'it''s' yields it's, and [a]]b]
                // yields a]b.
                if (i + 1 < n && s[i + 1] == close) {
                    value += close;
                    i += 2;
                    continue;
                }
                ++i;
                return value;
            }
            if (s[i] == '\n')
                ++line;
            value += s[i++];
        }
        // Reaching the end of text without a closing character raises 105 at the line where the
        // quote opened, quoting the text read so far.
        throw syntaxError(105, "Unclosed quotation mark after the character string '" + value + "'.", tokLine);
    };
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '\n') {
            ++line;
            ++i;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            ++i;
            continue;
        }
        // A "--" comment runs to the end of the line. The newline itself is left for the next
        // pass, so the line count still rises.
        if (c == '-' && i + 1 < n && s[i + 1] == '-') {
            while (i < n && s[i] != '\n')
                ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            // comments nest in T-SQL
            int depth = 0;
            // Kept so that an unclosed comment is reported where it began, not at the end of the
            // text.
            int startLine = line;
            while (i < n) {
                if (s[i] == '/' && i + 1 < n && s[i + 1] == '*') {
                    ++depth;
                    i += 2;
                } else if (s[i] == '*' && i + 1 < n && s[i + 1] == '/') {
                    --depth;
                    i += 2;
                    if (depth == 0)
                        break;
                } else {
                    if (s[i] == '\n')
                        ++line;
                    ++i;
                }
            }
            // If the text ends first, depth stays above 0 and error 113 is raised.
            if (depth != 0)
                throw syntaxError(113, "Missing end comment mark '*/'.", startLine);
            continue;
        }
        // Captured before the token is read, since quoted text may span several lines.
        int tokLine = line;
        // A quote, or N/n directly followed by a quote, opens a string. The prefix only changes
        // raw, not the value or the token kind.
        if (c == '\'' || ((c == 'N' || c == 'n') && i + 1 < n && s[i + 1] == '\'')) {
            // start includes the N, so raw covers the whole literal as written.
            size_t start = i;
            if (c != '\'')
                ++i;
            ++i;
            const std::string value = readQuoted('\'', tokLine);
            push(Tok::String, value, s.substr(start, i - start), tokLine);
            continue;
        }
        // Both [name] and "name" give a quoted identifier whose text has no delimiters. The parser
        // never takes a quoted identifier as a keyword.
        if (c == '[' || c == '"') {
            size_t start = i++;
            const std::string value = readQuoted(c == '[' ? ']' : '"', tokLine);
            push(Tok::QuotedIdent, value, s.substr(start, i - start), tokLine);
            continue;
        }
        if (c == '@') {
            size_t start = i;
            bool sys = i + 1 < n && s[i + 1] == '@';
            i += sys ? 2 : 1;
            while (i < n && identPart(static_cast<unsigned char>(s[i])))
                ++i;
            std::string raw = s.substr(start, i - start);
            // A lone "@" or "@@" with no name characters after it is a syntax error.
            if (raw.size() == (sys ? 2u : 1u))
                throw syntaxError(102, "Incorrect syntax near '" + raw + "'.", tokLine);
            // text is lower-cased so that @Total and @TOTAL name the same variable; raw keeps the
            // spelling for display.
            push(sys ? Tok::SysVariable : Tok::Variable, asciiLower(raw), raw, tokLine);
            continue;
        }
        // A number starts with a digit, or with a dot followed by a digit. So ".5" is a number,
        // while "t.col" stays a dot between two names.
        if ((c >= '0' && c <= '9') || (c == '.' && i + 1 < n && s[i + 1] >= '0' && s[i + 1] <= '9')) {
            size_t start = i;
            while (i < n && s[i] >= '0' && s[i] <= '9')
                ++i;
            if (i < n && s[i] == '.') {
                ++i;
                while (i < n && s[i] >= '0' && s[i] <= '9')
                    ++i;
            }
            // An exponent is taken only if digits follow the e and its optional sign. Otherwise i
            // returns to save, so "1e" gives the number "1" followed by an identifier "e".
            if (i < n && (s[i] == 'e' || s[i] == 'E')) {
                size_t save = i++;
                if (i < n && (s[i] == '+' || s[i] == '-'))
                    ++i;
                if (i < n && s[i] >= '0' && s[i] <= '9') {
                    while (i < n && s[i] >= '0' && s[i] <= '9')
                        ++i;
                } else {
                    i = save;
                }
            }
            std::string raw = s.substr(start, i - start);
            // Both text and raw hold the written form, unconverted, for example "1.5e3".
            push(Tok::Number, raw, raw, tokLine);
            continue;
        }
        if (identStart(c)) {
            size_t start = i;
            while (i < n && identPart(static_cast<unsigned char>(s[i])))
                ++i;
            std::string raw = s.substr(start, i - start);
            push(Tok::Ident, raw, raw, tokLine);
            continue;
        }
        // Two-character operators are tried before single ones, so "<=" becomes one token rather
        // than "<" then "=".
        static const char *const twoChar[] = {"<>", "!=", "<=", ">=", "!<", "!>", "+=", "-=", "*=", "/=", "%=",
                                              "&=", "|=", "^="};
        bool matched = false;
        if (i + 1 < n) {
            std::string two = s.substr(i, 2);
            for (const char *op : twoChar)
                if (two == op) {
                    push(Tok::Op, two, two, tokLine);
                    i += 2;
                    matched = true;
                    break;
                }
        }
        if (matched)
            continue;
        // Any other character in this set is a one-character operator. Anything else, such as a
        // lone '!' or '?', stops tokenizing with error 102.
        if (std::string("(),.;=<>+-*/%&|^~").find(static_cast<char>(c)) != std::string::npos) {
            push(Tok::Op, std::string(1, static_cast<char>(c)), std::string(1, static_cast<char>(c)), tokLine);
            ++i;
            continue;
        }
        throw syntaxError(102, "Incorrect syntax near '" + std::string(1, static_cast<char>(c)) + "'.", tokLine);
    }
    // The End token takes the last line of the text, so errors at the end point there.
    Token end;
    end.kind = Tok::End;
    end.line = line;
    out.push_back(end);
    return out;
}

// Words that cannot name a column, alias or procedure without brackets.
const std::set<std::string> &reservedWords()
{
    // Checked lower-cased through isReserved. A reserved word can still serve as a name when
    // written in brackets or quotes, because those are QuotedIdent tokens.
    static const std::set<std::string> words = {
        "add", "all", "alter", "and", "any", "as", "asc", "begin", "between", "break", "by", "cascade", "case",
        "check", "close", "collate", "column", "commit", "compute", "constraint", "continue", "convert", "create",
        "cross", "current_timestamp", "cursor", "deallocate", "declare", "default", "delete", "deny", "desc",
        "distinct", "drop", "else", "end", "escape", "except", "exec", "execute", "exists", "fetch", "for",
        "foreign", "from", "full", "function", "goto", "grant", "group", "having", "if", "in", "index", "inner",
        "insert", "intersect", "into", "is", "join", "key", "kill", "left", "like", "merge", "not", "null",
        "nullif", "of", "off", "on", "open", "option", "or", "order", "outer", "over", "percent", "pivot", "primary",
        "print", "proc", "procedure", "raiserror", "references", "return", "revoke", "right", "rollback", "save",
        "select", "set", "shutdown", "table", "then", "to", "top", "tran", "transaction", "trigger", "truncate",
        "union", "unique", "update", "use", "values", "waitfor", "when", "where", "while", "with", "coalesce", "cast",
        "backup", "restore", "dbcc", "bulk", "openrowset", "openquery", "reconfigure", "go", "else"};
    return words;
}

// ---------------------------------------------------------------- parser

class Parser {
public:
    // Takes the token list from tokenize, which always ends in an End token.
    explicit Parser(std::vector<Token> tokens) : m_t(std::move(tokens)) {}

    std::vector<Statement> parseAll()
    {
        // Semicolons between top-level statements are optional and skipped. Each statement() call
        // consumes exactly one statement, including any nested body.
        std::vector<Statement> out;
        for (;;) {
            while (isOp(";"))
                ++m_i;
            if (peek().kind == Tok::End)
                break;
            out.push_back(statement());
            // Once the first top-level statement is finished, a bare procedure name no longer
            // counts as a statement start.
            m_first = false;
        }
        return out;
    }

private:
    std::vector<Token> m_t;
    // Index of the current token in m_t.
    size_t m_i = 0;
    // Count of open Nest guards: recursive statement, select, expression, NOT and prefix-operator
    // entries still on the call stack.
    int m_nesting = 0;
    // True until the first top-level statement has been parsed. statement() reads it to allow a
    // procedure call without EXEC.
    bool m_first = true;

    // Deeply nested or endlessly chained text would exhaust the stack of whoever walks the
    // tree; SQL Server refuses such text as well.
    static constexpr int kMaxNesting = 128;
    // kMaxNesting bounds the parser's own recursion. kMaxDepth bounds the height of expression
    // trees that grow through loops rather than recursion, such as a long chain a + b + c + ….
    static constexpr int kMaxDepth = 1000;

    [[noreturn]] void tooDeep() const
    {
        // Error 191 is reported at the current token's line.
        throw syntaxError(191, "Some part of your SQL statement is nested too deeply. Rewrite the query or break it up "
                               "into smaller queries.", peek().line);
    }

    // The constructor raises the nesting count and throws once it passes kMaxNesting; the
    // destructor lowers it again. The count therefore stays right when an exception unwinds
    // through nested calls.
    struct Nest {
        Parser &p;
        explicit Nest(Parser &parser) : p(parser)
        {
            if (++p.m_nesting > kMaxNesting)
                p.tooDeep();
        }
        ~Nest() { --p.m_nesting; }
    };

    // Records the height of a finished node.
    ExprPtr done(ExprPtr e)
    {
        // Height is one more than the tallest child among args, operand, whens and elseExpr, so a
        // leaf gets 1. For a + b + c the inner a + b gets 2 and the outer node 3. Subselects are
        // not counted here; Nest limits their recursion instead.
        int d = 0;
        for (const auto &a : e->args)
            d = std::max(d, a->depth);
        if (e->operand)
            d = std::max(d, e->operand->depth);
        for (const auto &w : e->whens)
            d = std::max({d, w.first->depth, w.second->depth});
        if (e->elseExpr)
            d = std::max(d, e->elseExpr->depth);
        e->depth = d + 1;
        // A left-deep chain is built in a loop without recursing, so this check, not Nest, stops a
        // chain of more than 1000 operators.
        if (e->depth > kMaxDepth)
            tooDeep();
        return e;
    }   // only the batch's first statement may call a procedure without EXEC

    const Token &peek(size_t k = 0) const
    {
        // Looking past the end returns the End token, so multi-token lookahead needs no bounds
        // checks.
        size_t j = m_i + k;
        return j < m_t.size() ? m_t[j] : m_t.back();
    }
    // Returns the current token and advances, except at the last token (End), where it stays put.
    // Repeated calls at the end keep returning End.
    const Token &next() { return m_t[m_i < m_t.size() - 1 ? m_i++ : m_i]; }

    bool isKw(const Token &t, const char *word) const
    {
        // Keywords must be unquoted identifiers and match case-insensitively, so [select] never
        // matches.
        return t.kind == Tok::Ident && asciiLower(t.text) == word;
    }
    bool isKw(const char *word, size_t k = 0) const { return isKw(peek(k), word); }
    bool isOp(const char *op, size_t k = 0) const { return peek(k).kind == Tok::Op && peek(k).text == op; }
    bool isReserved(const Token &t) const { return t.kind == Tok::Ident && reservedWords().count(asciiLower(t.text)); }
    // A name is any quoted identifier, or a plain identifier that is not a reserved word.
    bool isName(const Token &t) const
    {
        return t.kind == Tok::QuotedIdent || (t.kind == Tok::Ident && !isReserved(t));
    }

    bool acceptKw(const char *word)
    {
        if (isKw(word)) {
            ++m_i;
            return true;
        }
        return false;
    }
    bool acceptOp(const char *op)
    {
        if (isOp(op)) {
            ++m_i;
            return true;
        }
        return false;
    }

    [[noreturn]] void fail() const
    {
        const Token &t = peek();
        if (t.kind == Tok::End) {
            // At the end of input the error names the last real token instead of the empty End
            // token, with that token's line. With no tokens at all, t itself is used.
            const Token &last = m_i > 0 ? m_t[m_i - 1] : t;
            throw syntaxError(102, "Incorrect syntax near '" + (last.kind == Tok::String ? last.text : last.raw) + "'.",
                              last.line);
        }
        // Strings are shown by value; every other token is shown as written.
        throw syntaxError(102, "Incorrect syntax near '" + (t.kind == Tok::String ? t.text : t.raw) + "'.", t.line);
    }
    void expectKw(const char *word)
    {
        if (!acceptKw(word))
            fail();
    }
    void expectOp(const char *op)
    {
        if (!acceptOp(op))
            fail();
    }
    // Returns text, so brackets are dropped: [Order] gives Order.
    std::string expectName()
    {
        if (!isName(peek()))
            fail();
        return next().text;
    }

    // "quillaro.dbo.Name", "[dbo].[Name]" -> "Name"
    std::string objectName()
    {
        // Each dot moves on to the next part, and only the last part is kept, so a.b.c yields c.
        // An empty part, as in a..c, is skipped and still yields c.
        std::string name = expectName();
        while (isOp(".")) {
            ++m_i;
            if (isOp("."))   // "quillaro..Name"
                continue;
            name = expectName();
        }
        return name;
    }

    // ------------------------------------------------------------ statements

    bool startsStatement() const
    {
        // Used where an optional tail may be absent (the RETURN value, EXEC arguments). End, ';',
        // any of these keywords and any non-reserved name all count as the start of what follows.
        const Token &t = peek();
        if (t.kind == Tok::End)
            return true;
        static const char *const words[] = {"select", "insert", "update", "delete", "exec", "execute", "declare",
                                            "set", "begin", "commit", "rollback", "if", "print", "return", "use",
                                            "else", "end", "while", "create", "drop", "alter", "truncate"};
        for (const char *w : words)
            if (isKw(t, w))
                return true;
        return isOp(";") || isName(t);
    }

    Statement statement()
    {
        // IF and BEGIN bodies call statement() recursively, so each statement takes a nesting
        // guard.
        Nest nest(*this);
        const Token &t = peek();
        Statement st;
        // A statement's line is that of its first token.
        st.line = t.line;
        if (isKw("select")) {
            st.kind = Statement::Kind::Select;
            st.select = selectStatement();
        } else if (isKw("insert")) {
            insertStatement(st);
        } else if (isKw("update")) {
            updateStatement(st);
        } else if (isKw("delete")) {
            deleteStatement(st);
        } else if (isKw("exec") || isKw("execute")) {
            ++m_i;
            execStatement(st);
        } else if (isKw("declare")) {
            declareStatement(st);
        } else if (isKw("set")) {
            setStatement(st);
        } else if (isKw("begin")) {
            ++m_i;
            // BEGIN TRAN or BEGIN TRANSACTION starts a transaction; any other BEGIN opens a block
            // that is read up to END.
            if (acceptKw("tran") || acceptKw("transaction")) {
                st.kind = Statement::Kind::BeginTran;
                // An optional transaction name is skipped unless it begins a known statement.
                if (isName(peek()) && !startsKnownStatement())
                    ++m_i;   // transaction name
            } else {
                st.kind = Statement::Kind::Block;
                // Reads statements until END, skipping stray semicolons. Reaching the End token
                // first fails, pointing at the last token.
                while (!isKw("end")) {
                    while (acceptOp(";")) {
                    }
                    if (isKw("end"))
                        break;
                    if (peek().kind == Tok::End)
                        fail();
                    st.body.push_back(statement());
                }
                // Consumes the END.
                ++m_i;
            }
        } else if (isKw("commit") || isKw("rollback")) {
            bool commit = isKw("commit");
            ++m_i;
            st.kind = commit ? Statement::Kind::CommitTran : Statement::Kind::RollbackTran;
            // The word after COMMIT/ROLLBACK is optional, and a transaction name is skipped only
            // after TRAN, TRANSACTION or WORK.
            if (acceptKw("tran") || acceptKw("transaction") || acceptKw("work")) {
                if (isName(peek()) && !startsKnownStatement())
                    ++m_i;
            }
        } else if (isKw("if")) {
            ++m_i;
            st.kind = Statement::Kind::If;
            // The condition goes in value. The THEN and ELSE branches are each a single statement,
            // which may be a BEGIN … END block.
            st.value = expression();
            st.body.push_back(statement());
            // Semicolons between the IF branch and ELSE are skipped, so "IF x PRINT 1; ELSE PRINT
            // 2" still pairs the ELSE with its IF.
            while (acceptOp(";")) {
            }
            if (acceptKw("else"))
                st.elseBody.push_back(statement());
        } else if (isKw("print")) {
            ++m_i;
            st.kind = Statement::Kind::Print;
            st.value = expression();
        } else if (isKw("return")) {
            ++m_i;
            st.kind = Statement::Kind::Return;
            // RETURN carries no value when the next token starts a statement, as in "RETURN;" or
            // "RETURN END" inside a block.
            if (!startsStatement())
                st.value = expression();
        } else if (isKw("use")) {
            ++m_i;
            st.kind = Statement::Kind::Noop;
            // USE db becomes a Noop once its name is consumed.
            expectName();
        } else if (isName(t) && m_first) {
            // a batch may start with a procedure name and its arguments, without EXEC
            execStatement(st);
        } else {
            // Any other start is a syntax error, including a bare name after the first statement.
            fail();
        }
        return st;
    }

    // Narrower than startsStatement: only these keywords count, not arbitrary names. This lets it
    // tell an alias or transaction name apart from the next statement.
    bool startsKnownStatement() const
    {
        static const char *const words[] = {"select", "insert", "update", "delete", "exec", "execute", "declare",
                                            "set", "begin", "commit", "rollback", "if", "print", "return"};
        for (const char *w : words)
            if (isKw(w))
                return true;
        return false;
    }

    void insertStatement(Statement &st)
    {
        ++m_i;
        st.kind = Statement::Kind::Insert;
        // INTO is optional.
        acceptKw("into");
        st.table = objectName();
        // A '(' after the table starts a column list, unless SELECT follows it; then it is a
        // parenthesized INSERT … (SELECT …).
        if (isOp("(") && !isKw("select", 1)) {
            ++m_i;
            do {
                st.columns.push_back(expectName());
            } while (acceptOp(","));
            expectOp(")");
        }
        if (acceptKw("values")) {
            // Each parenthesized row becomes one entry of rows, so VALUES (1, 2), (3, 4) gives two
            // rows of two expressions. Row lengths are not compared here.
            do {
                expectOp("(");
                std::vector<ExprPtr> row;
                do {
                    row.push_back(expression());
                } while (acceptOp(","));
                expectOp(")");
                st.rows.push_back(std::move(row));
            } while (acceptOp(","));
        } else if (isKw("select") || (isOp("(") && isKw("select", 1))) {
            bool paren = acceptOp("(");
            st.select = selectStatement();
            if (paren)
                expectOp(")");
        } else if (acceptKw("default")) {
            expectKw("values");
            st.defaultValues = true;
        } else {
            fail();
        }
    }

    void updateStatement(Statement &st)
    {
        ++m_i;
        st.kind = Statement::Kind::Update;
        // TOP in UPDATE is rejected.
        if (isKw("top"))
            fail();
        st.table = objectName();
        // Hints between the table and SET are skipped.
        tableHints();
        expectKw("set");
        do {
            std::string column = expectName();
            // A qualified target such as t.col keeps only col.
            while (acceptOp("."))
                column = expectName();
            std::string op = "=";
            if (peek().kind == Tok::Op && (peek().text == "=" || peek().text == "+=" || peek().text == "-="
                                           || peek().text == "*=" || peek().text == "/=")) {
                op = next().text;
            } else {
                fail();
            }
            ExprPtr value = expression();
            // Compound assignment is rewritten on the spot: SET x *= 2 becomes x = x * 2, using
            // the operator's first character as the Binary text. The new nodes keep the default
            // line and depth.
            if (op != "=") {
                // a += b is a = a + b
                auto col = std::make_unique<Expr>();
                col->kind = Expr::Kind::Column;
                col->parts = {column};
                auto bin = std::make_unique<Expr>();
                bin->kind = Expr::Kind::Binary;
                bin->text = op.substr(0, 1);
                bin->args.push_back(std::move(col));
                bin->args.push_back(std::move(value));
                value = std::move(bin);
            }
            // sets keep the order in which they were written.
            st.sets.emplace_back(column, std::move(value));
        } while (acceptOp(","));
        if (acceptKw("from"))
            st.from = tableSources();
        if (acceptKw("where"))
            st.where = expression();
    }

    void deleteStatement(Statement &st)
    {
        ++m_i;
        st.kind = Statement::Kind::Delete;
        if (isKw("top"))
            fail();
        // FROM after DELETE is optional, so DELETE t and DELETE FROM t both name the target.
        acceptKw("from");
        st.table = objectName();
        tableHints();
        // DELETE t FROM t a JOIN … / DELETE FROM t FROM …
        if (acceptKw("from"))
            st.from = tableSources();
        else if (isName(peek()) && !startsKnownStatement() && !isKw("where")) {
            // DELETE FROM table alias …
            std::string alias = expectName();
            // "DELETE FROM Orders o WHERE …" gives from = Orders aliased o and table = o, so the
            // target is named the same way as in the FROM form.
            auto src = std::make_unique<TableSource>();
            src->name = st.table;
            src->alias = alias;
            st.from = std::move(src);
            st.table = alias;
        }
        if (acceptKw("where"))
            st.where = expression();
    }

    void execStatement(Statement &st)
    {
        st.kind = Statement::Kind::Exec;
        // "EXEC @rc = proc …" stores @rc, lower-cased, in returnVariable and skips the '='.
        if (peek().kind == Tok::Variable && isOp("=", 1)) {
            st.returnVariable = next().text;
            ++m_i;
        }
        st.procedure = objectName();
        // Arguments are absent when the next token starts a statement. A non-reserved bare word
        // counts as a statement start unless a comma follows it, so "EXEC p abc, 1" reads two
        // arguments while "EXEC p abc" reads none.
        if (startsStatement() && !(peek().kind == Tok::Ident && !isReserved(peek()) && isOp(",", 1)))
            return;
        do {
            ExecArgument a;
            // "@param = …" names the argument; name keeps the written spelling, taken from raw.
            if (peek().kind == Tok::Variable && isOp("=", 1)) {
                a.name = next().raw;
                ++m_i;
            }
            const Token &v = peek();
            // A variable argument stores the lower-cased name, so it matches declared variables.
            if (v.kind == Tok::Variable) {
                a.kind = ExecArgument::Kind::Variable;
                a.variable = next().text;
            } else if (isKw("default")) {
                ++m_i;
                a.kind = ExecArgument::Kind::Default;
            } else if (isKw("null")) {
                ++m_i;
                a.value = Value::null();
            } else if (v.kind == Tok::String) {
                a.value = Value::text(next().text);
            } else if (v.kind == Tok::Number || ((isOp("-") || isOp("+")) && peek(1).kind == Tok::Number)) {
                bool negative = false;
                if (isOp("-") || isOp("+"))
                    negative = next().text == "-";
                a.value = numberValue(next().text, negative);
            } else if (v.kind == Tok::Ident && !isReserved(v)) {
                // T-SQL takes a bare word as a text argument
                a.value = Value::text(next().text);
            } else {
                fail();
            }
            // OUTPUT or OUT after any argument marks it as an output parameter.
            if (acceptKw("output") || acceptKw("out"))
                a.output = true;
            st.args.push_back(std::move(a));
        } while (acceptOp(","));
    }

    static Value numberValue(const std::string &text, bool negative)
    {
        // Digit strings of at most 18 digits always fit in int64 and become integers. Longer digit
        // strings, decimals and exponents become doubles: "123" gives integer 123, while "1.5",
        // "1e3" and the 19-digit "1234567890123456789" give reals.
        if (text.find_first_of(".eE") == std::string::npos && text.size() < 19) {
            int64_t v = std::stoll(text);
            return Value::integer(negative ? -v : v);
        }
        double d = std::stod(text);
        return Value::real(negative ? -d : d);
    }

    ColumnType typeName(bool conversion, std::string *declOut = nullptr)
    {
        std::string base = asciiLower(expectName());
        // DOUBLE PRECISION is read as float.
        if (base == "double" && isKw("precision")) {
            ++m_i;
            base = "float";
        }
        std::string decl = base;
        // Only these types get a default length when none is written.
        bool textual = base == "varchar" || base == "char" || base == "nvarchar" || base == "nchar"
                       || base == "character" || base == "varbinary" || base == "binary";
        if (acceptOp("(")) {
            std::string args;
            do {
                // Each argument is MAX or a number, joined with commas and no spaces: decimal(10,
                // 2) gives "decimal(10,2)" and varchar(max) gives "varchar(max)". std::stoi keeps
                // only the leading integer part of a number.
                if (isKw("max")) {
                    ++m_i;
                    args += args.empty() ? "max" : ",max";
                } else if (peek().kind == Tok::Number) {
                    std::string num = next().text;
                    args += (args.empty() ? "" : ",") + std::to_string(std::stoi(num));
                } else {
                    fail();
                }
            } while (acceptOp(","));
            expectOp(")");
            decl += "(" + args + ")";
        } else if (textual) {
            // CAST/CONVERT without a length give 30 characters, a declaration one
            decl += conversion ? "(30)" : "(1)";
        }
        // declOut receives the normalized text. For example, CAST(x AS varchar) gives
        // "varchar(30)", while DECLARE @v varchar gives "varchar(1)".
        if (declOut)
            *declOut = decl;
        // The type itself comes from ColumnType::fromDeclaration applied to that normalized text.
        return ColumnType::fromDeclaration(decl);
    }

    void declareStatement(Statement &st)
    {
        ++m_i;
        st.kind = Statement::Kind::Declare;
        do {
            // Each declaration starts with a variable, so DECLARE @a int, @b varchar(10) = 'x'
            // yields two entries, in order.
            if (peek().kind != Tok::Variable)
                fail();
            VariableDeclaration d;
            d.name = next().text;
            acceptKw("as");
            // Table variables and cursors are refused.
            if (isKw("table") || isKw("cursor"))
                fail();
            // typeName(false) gives declarations the one-character default length.
            d.type = typeName(false);
            if (acceptOp("="))
                d.init = expression();
            st.declarations.push_back(std::move(d));
        } while (acceptOp(","));
    }

    void setStatement(Statement &st)
    {
        ++m_i;
        // SET followed by a variable is an assignment; any other SET sets an option.
        if (peek().kind == Tok::Variable) {
            st.kind = Statement::Kind::SetVariable;
            st.variable = next().text;
            const Token &op = peek();
            // The operator is stored as written, unlike UPDATE, where it is rewritten into an
            // expression.
            if (op.kind != Tok::Op || (op.text != "=" && op.text != "+=" && op.text != "-=" && op.text != "*="
                                       && op.text != "/=" && op.text != "%="))
                fail();
            st.assignOperator = next().text;
            st.value = expression();
            return;
        }
        // SET options: NOCOUNT ON, TEXTSIZE 2147483647, DATEFORMAT ymd, TRANSACTION ISOLATION LEVEL …
        st.kind = Statement::Kind::SetOption;
        if (peek().kind != Tok::Ident)
            fail();
        // The option name is lower-cased.
        st.option = asciiLower(next().text);
        if (st.option == "transaction") {
            expectKw("isolation");
            expectKw("level");
            // Words after ISOLATION LEVEL are joined with single spaces until a non-identifier or
            // a known statement keyword, so READ COMMITTED gives "read committed".
            while (peek().kind == Tok::Ident && !startsKnownStatement())
                st.optionValue += (st.optionValue.empty() ? "" : " ") + asciiLower(next().text);
            return;
        }
        // Only the first option name is stored in option. Further comma-separated names are
        // consumed and dropped, so SET ANSI_NULLS, ANSI_WARNINGS ON gives option "ansi_nulls" and
        // value "on".
        while (acceptOp(",")) {
            // SET ANSI_NULLS, ANSI_WARNINGS ON
            if (peek().kind != Tok::Ident)
                fail();
            ++m_i;
        }
        const Token &v = peek();
        // The value may be a word, number, string or quoted name and is lower-cased. A minus
        // before a number is kept as a leading "-".
        if (v.kind == Tok::Ident || v.kind == Tok::Number || v.kind == Tok::String || v.kind == Tok::QuotedIdent) {
            st.optionValue = asciiLower(next().text);
        } else if ((isOp("-")) && peek(1).kind == Tok::Number) {
            ++m_i;
            st.optionValue = "-" + next().text;
        } else {
            fail();
        }
    }

    // ------------------------------------------------------------ select

    std::shared_ptr<Select> selectStatement()
    {
        // This guard bounds recursion through subqueries, derived tables and IN/EXISTS selects.
        Nest nest(*this);
        auto sel = selectCore();
        // Each UNION part is a bare selectCore with no ORDER BY of its own. The trailing ORDER BY
        // is attached to the first select and covers the whole union. Parentheses around a part
        // are allowed.
        while (isKw("union")) {
            ++m_i;
            bool all = acceptKw("all");
            bool paren = acceptOp("(");
            auto part = selectCore();
            if (paren)
                expectOp(")");
            sel->unions.emplace_back(all, std::move(part));
        }
        if (acceptKw("order")) {
            expectKw("by");
            do {
                OrderItem item;
                item.expr = expression();
                // ASC is optional.
                if (acceptKw("desc"))
                    item.descending = true;
                else
                    acceptKw("asc");
                sel->orderBy.push_back(std::move(item));
            } while (acceptOp(","));
        }
        return sel;
    }

    std::shared_ptr<Select> selectCore()
    {
        expectKw("select");
        auto sel = std::make_shared<Select>();
        // ALL is accepted and leaves distinct false.
        if (acceptKw("distinct"))
            sel->distinct = true;
        else
            acceptKw("all");
        if (acceptKw("top")) {
            // TOP (expr) takes any expression. Unparenthesized TOP takes only a number or a
            // variable, read through primary.
            if (acceptOp("(")) {
                sel->top = expression();
                expectOp(")");
            } else if (peek().kind == Tok::Number || peek().kind == Tok::Variable) {
                sel->top = primary();
            } else {
                fail();
            }
            // TOP … PERCENT and WITH TIES are rejected.
            if (isKw("percent") || isKw("with"))
                fail();
        }
        do {
            sel->items.push_back(selectItem());
        } while (acceptOp(","));
        // SELECT … INTO is rejected.
        if (isKw("into"))
            fail();
        // Each of these clauses is optional, but they are read only in this order.
        if (acceptKw("from"))
            sel->from = tableSources();
        if (acceptKw("where"))
            sel->where = expression();
        if (acceptKw("group")) {
            expectKw("by");
            do {
                sel->groupBy.push_back(expression());
            } while (acceptOp(","));
        }
        if (acceptKw("having"))
            sel->having = expression();
        return sel;
    }

    SelectItem selectItem()
    {
        SelectItem item;
        // "@x = expr" assigns to a variable, and "@x += expr" is rewritten into @x = @x + expr.
        // Other compound operators are not taken here.
        if (peek().kind == Tok::Variable && peek(1).kind == Tok::Op
            && (peek(1).text == "=" || peek(1).text == "+=")) {
            item.assignVariable = next().text;
            std::string op = next().text;
            item.expr = expression();
            if (op == "+=") {
                auto var = std::make_unique<Expr>();
                var->kind = Expr::Kind::Variable;
                var->text = item.assignVariable;
                auto bin = std::make_unique<Expr>();
                bin->kind = Expr::Kind::Binary;
                bin->text = "+";
                bin->args.push_back(std::move(var));
                bin->args.push_back(std::move(item.expr));
                item.expr = std::move(bin);
            }
            return item;
        }
        // A bare * becomes a Star with no parts; a qualified t.* is handled in primary.
        if (isOp("*")) {
            ++m_i;
            item.expr = std::make_unique<Expr>();
            item.expr->kind = Expr::Kind::Star;
            return item;
        }
        // alias = expression
        if ((isName(peek()) || peek().kind == Tok::String) && isOp("=", 1)) {
            item.alias = next().text;
            item.hasAlias = true;
            ++m_i;
            item.expr = expression();
            return item;
        }
        item.expr = expression();
        // With AS, the alias may be a name or a string. Without AS, the next name or string
        // becomes the alias unless it is an identifier that begins a known statement.
        if (acceptKw("as")) {
            if (!isName(peek()) && peek().kind != Tok::String)
                fail();
            item.alias = next().text;
            item.hasAlias = true;
        } else if (peek().kind == Tok::String || isName(peek())) {
            // an alias without AS, unless the word starts the next statement
            if (!(peek().kind == Tok::Ident && startsKnownStatement())) {
                item.alias = next().text;
                item.hasAlias = true;
            }
        }
        return item;
    }

    void tableHints()
    {
        // WITH (NOLOCK) and the old (NOLOCK): locking hints mean nothing here
        if (isKw("with") && isOp("(", 1)) {
            m_i += 2;
            while (!isOp(")")) {
                if (peek().kind == Tok::End)
                    fail();
                ++m_i;
            }
            ++m_i;
        } else if (isOp("(") && peek(1).kind == Tok::Ident
                   && (isKw("nolock", 1) || isKw("readuncommitted", 1) || isKw("updlock", 1) || isKw("rowlock", 1)
                       || isKw("holdlock", 1))
                   && isOp(")", 2)) {
            // The old form is recognized only for a single hint word from this list in
            // parentheses, such as (NOLOCK); those three tokens are skipped.
            m_i += 3;
        }
    }

    std::unique_ptr<TableSource> tableSources()
    {
        // Comma-separated sources become CROSS JOIN nodes nested to the left: FROM a, b, c gives
        // ((a CROSS JOIN b) CROSS JOIN c).
        auto left = joinedSource();
        while (acceptOp(",")) {
            auto join = std::make_unique<TableSource>();
            join->kind = TableSource::Kind::Join;
            join->joinType = "CROSS JOIN";
            join->left = std::move(left);
            join->right = joinedSource();
            left = std::move(join);
        }
        return left;
    }

    std::unique_ptr<TableSource> joinedSource()
    {
        // Joins also nest to the left, with each new source becoming the right child.
        auto left = singleSource();
        for (;;) {
            std::string type;
            if (isKw("join")) {
                ++m_i;
                type = "JOIN";
            } else if (isKw("inner") && isKw("join", 1)) {
                m_i += 2;
                type = "JOIN";
            } else if ((isKw("left") || isKw("right") || isKw("full")) && (isKw("join", 1) || isKw("outer", 1))) {
                // The word is lower-cased, then shifted to upper case letter by letter, giving
                // LEFT, RIGHT or FULL. OUTER is dropped, so LEFT OUTER JOIN and LEFT JOIN both
                // give "LEFT JOIN".
                type = asciiLower(next().text);
                for (char &c : type)
                    c = static_cast<char>(c - 'a' + 'A');
                acceptKw("outer");
                expectKw("join");
                type += " JOIN";
            } else if (isKw("cross") && isKw("join", 1)) {
                m_i += 2;
                type = "CROSS JOIN";
            } else {
                break;
            }
            auto join = std::make_unique<TableSource>();
            join->kind = TableSource::Kind::Join;
            join->joinType = type;
            join->left = std::move(left);
            join->right = singleSource();
            // Every join except CROSS JOIN needs ON.
            if (type != "CROSS JOIN") {
                expectKw("on");
                join->on = expression();
            }
            left = std::move(join);
        }
        return left;
    }

    std::unique_ptr<TableSource> singleSource()
    {
        auto src = std::make_unique<TableSource>();
        // A parenthesized SELECT is a derived table. Any other parenthesized content is a nested
        // join tree, returned as is without an alias or hints.
        if (isOp("(")) {
            ++m_i;
            if (isKw("select")) {
                src->kind = TableSource::Kind::Derived;
                src->derived = selectStatement();
                expectOp(")");
            } else {
                auto inner = tableSources();
                expectOp(")");
                return inner;
            }
        } else {
            src->name = objectName();
        }
        // Hints are skipped both before and after the alias, so both t WITH (NOLOCK) a and t a
        // WITH (NOLOCK) work.
        tableHints();
        if (acceptKw("as")) {
            src->alias = expectName();
        } else if (isName(peek()) && !startsKnownStatement()) {
            src->alias = next().text;
        }
        tableHints();
        // A derived table without an alias is a syntax error.
        if (src->kind == TableSource::Kind::Derived && src->alias.empty())
            fail();
        return src;
    }

    // ------------------------------------------------------------ expressions

    ExprPtr make(Expr::Kind kind, int line)
    {
        // New nodes start at depth 1. Callers that attach children pass the node through done() to
        // set its real height.
        auto e = std::make_unique<Expr>();
        e->kind = kind;
        e->line = line;
        return e;
    }

    ExprPtr expression()
    {
        // Precedence, from loosest to tightest: OR; AND; NOT; predicates (comparisons, BETWEEN,
        // IN, LIKE, IS NULL, EXISTS); + - & | ^; * / %; prefix operators; then primary terms.
        Nest nest(*this);
        return orExpr();
    }

    ExprPtr orExpr()
    {
        // Left-associative: a OR b OR c gives ((a OR b) OR c). It is built in the loop, so only
        // done() limits its length.
        ExprPtr left = andExpr();
        while (isKw("or")) {
            int line = next().line;
            ExprPtr e = make(Expr::Kind::Or, line);
            e->args.push_back(std::move(left));
            e->args.push_back(andExpr());
            left = done(std::move(e));
        }
        return left;
    }

    ExprPtr andExpr()
    {
        ExprPtr left = notExpr();
        while (isKw("and")) {
            int line = next().line;
            ExprPtr e = make(Expr::Kind::And, line);
            e->args.push_back(std::move(left));
            e->args.push_back(notExpr());
            left = done(std::move(e));
        }
        return left;
    }

    ExprPtr notExpr()
    {
        // NOT recurses once for each NOT, so it takes its own Nest guard; NOT NOT x gives two Not
        // nodes.
        if (isKw("not")) {
            Nest nest(*this);
            int line = next().line;
            ExprPtr e = make(Expr::Kind::Not, line);
            e->args.push_back(notExpr());
            return done(std::move(e));
        }
        return predicate();
    }

    // done() here sets the heights of the Compare, Between, In, Like, IsNull and Exists nodes,
    // which predicateParts returns unfinished.
    ExprPtr predicate() { return done(predicateParts()); }

    ExprPtr predicateParts()
    {
        if (isKw("exists")) {
            int line = next().line;
            expectOp("(");
            ExprPtr e = make(Expr::Kind::Exists, line);
            e->select = selectStatement();
            expectOp(")");
            return e;
        }
        ExprPtr left = additive();
        const Token &t = peek();
        if (t.kind == Tok::Op) {
            std::string op = t.text;
            // != becomes <>, !< becomes >= and !> becomes <=, so only six comparison texts reach
            // the tree.
            if (op == "!=")
                op = "<>";
            else if (op == "!<")
                op = ">=";
            else if (op == "!>")
                op = "<=";
            if (op == "=" || op == "<>" || op == "<" || op == ">" || op == "<=" || op == ">=") {
                ++m_i;
                ExprPtr e = make(Expr::Kind::Compare, t.line);
                e->text = op;
                e->args.push_back(std::move(left));
                // ALL, ANY and SOME after a comparison are refused.
                if (isKw("all") || isKw("any") || isKw("some"))
                    fail();
                // Both sides are additive expressions, so comparisons do not chain: in a = b = c
                // the predicate ends after a = b.
                e->args.push_back(additive());
                return e;
            }
            // Any other operator, such as ')' or ',', ends the predicate with the plain value.
            return left;
        }
        bool negated = false;
        // NOT is taken here only right before BETWEEN, IN or LIKE, as in x NOT IN (1, 2); every
        // other NOT belongs to notExpr.
        if (isKw("not") && (isKw("between", 1) || isKw("in", 1) || isKw("like", 1))) {
            ++m_i;
            negated = true;
        }
        if (isKw("between")) {
            int line = next().line;
            ExprPtr e = make(Expr::Kind::Between, line);
            e->negated = negated;
            e->args.push_back(std::move(left));
            // The bounds are additive expressions, so the AND between them belongs to BETWEEN. In
            // x BETWEEN 1 AND 5 AND y = 2, the second AND joins the Between node with y = 2.
            e->args.push_back(additive());
            expectKw("and");
            e->args.push_back(additive());
            return e;
        }
        if (isKw("in")) {
            int line = next().line;
            expectOp("(");
            // IN (SELECT …) becomes InSelect. Otherwise each list element is a full expression,
            // placed after the left operand in args.
            if (isKw("select")) {
                ExprPtr e = make(Expr::Kind::InSelect, line);
                e->negated = negated;
                e->args.push_back(std::move(left));
                e->select = selectStatement();
                expectOp(")");
                return e;
            }
            ExprPtr e = make(Expr::Kind::InList, line);
            e->negated = negated;
            e->args.push_back(std::move(left));
            do {
                e->args.push_back(expression());
            } while (acceptOp(","));
            expectOp(")");
            return e;
        }
        if (isKw("like")) {
            int line = next().line;
            ExprPtr e = make(Expr::Kind::Like, line);
            e->negated = negated;
            e->args.push_back(std::move(left));
            e->args.push_back(additive());
            // The optional ESCAPE expression becomes args[2].
            if (acceptKw("escape"))
                e->args.push_back(additive());
            return e;
        }
        if (negated)
            fail();
        if (isKw("is")) {
            int line = next().line;
            ExprPtr e = make(Expr::Kind::IsNull, line);
            // IS NOT NULL sets negated, and NULL must follow.
            e->negated = acceptKw("not");
            expectKw("null");
            e->args.push_back(std::move(left));
            return e;
        }
        return left;
    }

    ExprPtr additive()
    {
        ExprPtr left = multiplicative();
        // Bitwise & | ^ share the level of + and -, and all associate to the left, so 1 - 2 + 3
        // gives (1 - 2) + 3.
        while (isOp("+") || isOp("-") || isOp("&") || isOp("|") || isOp("^")) {
            const Token &op = next();
            ExprPtr e = make(Expr::Kind::Binary, op.line);
            e->text = op.text;
            e->args.push_back(std::move(left));
            e->args.push_back(multiplicative());
            left = done(std::move(e));
        }
        return left;
    }

    ExprPtr multiplicative()
    {
        ExprPtr left = unary();
        while (isOp("*") || isOp("/") || isOp("%")) {
            const Token &op = next();
            ExprPtr e = make(Expr::Kind::Binary, op.line);
            e->text = op.text;
            e->args.push_back(std::move(left));
            e->args.push_back(unary());
            left = done(std::move(e));
        }
        return left;
    }

    ExprPtr unary()
    {
        // Prefix operators recurse once per sign, so each one takes a Nest guard.
        if (isOp("-") || isOp("+") || isOp("~")) {
            Nest nest(*this);
            const Token &op = next();
            ExprPtr operand = unary();
            // Minus on a number literal folds into the literal: -5 gives Number "-5", and - -5
            // strips the sign again to "5". A parenthesized literal folds too, because primary
            // returns the inner node, so -(5) gives "-5".
            if (op.text == "-" && operand->kind == Expr::Kind::Number) {
                // a negative literal stays a literal
                operand->text = operand->text[0] == '-' ? operand->text.substr(1) : "-" + operand->text;
                return operand;
            }
            // Unary plus is dropped, and its operand is returned unchanged.
            if (op.text == "+")
                return operand;
            ExprPtr e = make(Expr::Kind::Unary, op.line);
            e->text = op.text;
            e->args.push_back(std::move(operand));
            return done(std::move(e));
        }
        return done(primary());
    }

    std::vector<ExprPtr> argumentList()
    {
        std::vector<ExprPtr> args;
        expectOp("(");
        // An empty "()" gives no arguments.
        if (acceptOp(")"))
            return args;
        do {
            args.push_back(expression());
        } while (acceptOp(","));
        expectOp(")");
        return args;
    }

    ExprPtr primary()
    {
        // t stays valid across ++m_i because m_t is not changed after construction.
        const Token &t = peek();
        switch (t.kind) {
        case Tok::Number: {
            ++m_i;
            ExprPtr e = make(Expr::Kind::Number, t.line);
            e->text = t.text;
            return e;
        }
        case Tok::String: {
            ++m_i;
            ExprPtr e = make(Expr::Kind::String, t.line);
            e->text = t.text;
            return e;
        }
        case Tok::Variable: {
            ++m_i;
            ExprPtr e = make(Expr::Kind::Variable, t.line);
            e->text = t.text;
            e->display = t.raw;
            return e;
        }
        case Tok::SysVariable: {
            ++m_i;
            ExprPtr e = make(Expr::Kind::SysVariable, t.line);
            e->text = t.text;
            e->display = t.raw;
            return e;
        }
        case Tok::Op:
            if (t.text == "(") {
                ++m_i;
                if (isKw("select")) {
                    ExprPtr e = make(Expr::Kind::Subquery, t.line);
                    e->select = selectStatement();
                    expectOp(")");
                    return e;
                }
                ExprPtr inner = expression();
                expectOp(")");
                return inner;
            }
            // fail() is [[noreturn]], so neither case falls through into the next.
            fail();
        case Tok::End:
            fail();
        case Tok::Ident:
        case Tok::QuotedIdent:
            break;
        }
        std::string word = asciiLower(t.text);
        if (t.kind == Tok::Ident) {
            if (word == "null") {
                ++m_i;
                return make(Expr::Kind::Null, t.line);
            }
            if (word == "case")
                return caseExpr();
            // These names take the cast path only when '(' follows them.
            if ((word == "cast" || word == "convert" || word == "try_convert" || word == "try_cast") && isOp("(", 1))
                return castExpr();
            // CURRENT_TIMESTAMP becomes a call of getdate with no arguments.
            if (word == "current_timestamp") {
                ++m_i;
                ExprPtr e = make(Expr::Kind::Function, t.line);
                e->text = "getdate";
                return e;
            }
            // Reserved words may not be terms, except LEFT, RIGHT, COALESCE and NULLIF followed by
            // '(', which are then parsed as functions.
            if (isReserved(t) && !((word == "left" || word == "right" || word == "coalesce" || word == "nullif")
                                   && isOp("(", 1)))
                fail();
        }
        // name, qualified name, function or dbo.function
        std::vector<std::string> parts;
        std::vector<std::string> raws;
        parts.push_back(next().text);
        raws.push_back(t.raw);
        while (isOp(".")) {
            ++m_i;
            // "t.*" or "s.t.*" ends the name as a Star holding the parts read so far.
            if (isOp("*")) {
                ++m_i;
                ExprPtr e = make(Expr::Kind::Star, t.line);
                e->parts = parts;
                return e;
            }
            if (!isName(peek()))
                fail();
            raws.push_back(peek().raw);
            parts.push_back(next().text);
        }
        if (isOp("(")) {
            // Only a single unquoted word before '(' is a built-in function, stored lower-cased in
            // text with the written spelling in display. A quoted or qualified name goes to
            // DboFunction.
            if (parts.size() == 1 && t.kind == Tok::Ident) {
                ExprPtr e = make(Expr::Kind::Function, t.line);
                e->text = asciiLower(parts[0]);
                e->display = parts[0];
                expectOp("(");
                // COUNT(*) sets star and takes no arguments, and F() gives an empty args list.
                if (isOp("*")) {
                    ++m_i;
                    e->star = true;
                    expectOp(")");
                    return e;
                }
                if (acceptOp(")"))
                    return e;
                // DISTINCT inside the parentheses sets distinct, as in COUNT(DISTINCT x); ALL is
                // accepted and leaves it false.
                if (acceptKw("distinct"))
                    e->distinct = true;
                else
                    acceptKw("all");
                do {
                    // DATEADD(day, …): the date part is a bare word
                    e->args.push_back(expression());
                } while (acceptOp(","));
                expectOp(")");
                return e;
            }
            // schema-qualified: dbo.Name(…), quillaro.dbo.Name(…)
            ExprPtr e = make(Expr::Kind::DboFunction, t.line);
            // text is the last part and display keeps the last two, so x.dbo.F gives "dbo.F" and a
            // bracketed single name [F] gives "F".
            e->text = parts.back();
            e->display = parts.size() >= 2 ? parts[parts.size() - 2] + "." + parts.back() : parts.back();
            e->args = argumentList();
            return e;
        }
        // Anything else is a column reference whose parts keep the qualifiers in order, so a.b
        // gives ["a", "b"].
        ExprPtr e = make(Expr::Kind::Column, t.line);
        e->parts = std::move(parts);
        return e;
    }

    ExprPtr caseExpr()
    {
        int line = next().line;
        ExprPtr e = make(Expr::Kind::Case, line);
        // With no expression before the first WHEN, the CASE is searched; otherwise operand holds
        // the value each WHEN is compared with. At least one WHEN is required, and ELSE is
        // optional.
        if (!isKw("when"))
            e->operand = expression();
        if (!isKw("when"))
            fail();
        while (acceptKw("when")) {
            ExprPtr when = expression();
            expectKw("then");
            ExprPtr then = expression();
            e->whens.emplace_back(std::move(when), std::move(then));
        }
        if (acceptKw("else"))
            e->elseExpr = expression();
        expectKw("end");
        // done() counts operand, whens and elseExpr in the height.
        return done(std::move(e));
    }

    ExprPtr castExpr()
    {
        const Token &t = next();
        std::string word = asciiLower(t.text);
        ExprPtr e = make(Expr::Kind::Cast, t.line);
        expectOp("(");
        // CAST and TRY_CAST read expr AS type. CONVERT and TRY_CONVERT read type, then expr, then
        // an optional numeric style that may be negative and stays -1 when absent. The TRY forms
        // produce the same node as the plain ones.
        if (word == "cast" || word == "try_cast") {
            e->args.push_back(expression());
            expectKw("as");
            e->castType = typeName(true, &e->castDecl);
        } else {
            e->castType = typeName(true, &e->castDecl);
            expectOp(",");
            e->args.push_back(expression());
            if (acceptOp(",")) {
                bool negative = acceptOp("-");
                if (peek().kind != Tok::Number)
                    fail();
                e->style = std::stoi(next().text) * (negative ? -1 : 1);
            }
        }
        expectOp(")");
        return e;
    }
};

}  // namespace

std::vector<Statement> parseBatch(const std::string &text)
{
    // The whole text is tokenized before parsing begins. So an unclosed string or comment anywhere
    // in the batch is reported before a syntax error in any earlier statement.
    Parser parser(tokenize(text));
    return parser.parseAll();
}

}  // namespace lab::tsql
