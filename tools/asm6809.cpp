/*
 * Assembles 6809 source text into a map of address to byte, with a symbol table, a listing and a
 * list of errors. The source is run through twice: pass 1 defines the labels and settles how long
 * each instruction is, pass 2 repeats the same lines with those lengths and stores the bytes. Each
 * line is split into label, mnemonic and operands, then handled as a directive or looked up in the
 * opcode table and encoded by its kind. Both passes share one program counter logic, so whatever
 * moves the counter must move it equally in both. Errors are collected and assembly goes on with
 * the next line.
 */
#include "tools/asm6809.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <sstream>

namespace asm6809 {

namespace {

// Groups mnemonics by how their operands are encoded. The kind tells instruction() which operand
// forms to accept and how to derive the opcodes of the other addressing modes from the single one
// in the table.
enum class Kind {
    Inherent, // opcode only
    Imm8Only, // ANDCC, ORCC, CWAI
    Mem,      // direct/indexed/extended at base, base+0x60, base+0x70 (NEG ... CLR, JMP)
    Acc8,     // #8, direct +0x10, indexed +0x20, extended +0x30
    Acc16,    // #16, direct +0x10, indexed +0x20, extended +0x30
    Store,    // no immediate: direct +0x10, indexed +0x20, extended +0x30 (base is the imm slot)
    Jsr,      // direct 0x9D, indexed 0xAD, extended 0xBD
    Lea,      // indexed only
    StackOp,  // register list
    RegPair,  // TFR, EXG
    Branch8,
    Branch16,
};

// One mnemonic of the table. Synonyms such as ASL and LSL are separate rows with the same opcode.
// A prefixed opcode such as LDY's 0x108E stands for the two bytes 10 8E; a high byte of zero means
// that there is no prefix.
struct Op {
    const char* name;
    Kind kind;
    uint16_t opcode; // with page prefix in the high byte
};

// clang-format off
constexpr Op kOps[] = {
    {"ABX", Kind::Inherent, 0x3A}, {"ASLA", Kind::Inherent, 0x48}, {"ASLB", Kind::Inherent, 0x58},
    {"ASRA", Kind::Inherent, 0x47}, {"ASRB", Kind::Inherent, 0x57}, {"CLRA", Kind::Inherent, 0x4F},
    {"CLRB", Kind::Inherent, 0x5F}, {"COMA", Kind::Inherent, 0x43}, {"COMB", Kind::Inherent, 0x53},
    {"DAA", Kind::Inherent, 0x19}, {"DECA", Kind::Inherent, 0x4A}, {"DECB", Kind::Inherent, 0x5A},
    {"INCA", Kind::Inherent, 0x4C}, {"INCB", Kind::Inherent, 0x5C}, {"LSLA", Kind::Inherent, 0x48},
    {"LSLB", Kind::Inherent, 0x58}, {"LSRA", Kind::Inherent, 0x44}, {"LSRB", Kind::Inherent, 0x54},
    {"MUL", Kind::Inherent, 0x3D}, {"NEGA", Kind::Inherent, 0x40}, {"NEGB", Kind::Inherent, 0x50},
    {"NOP", Kind::Inherent, 0x12}, {"ROLA", Kind::Inherent, 0x49}, {"ROLB", Kind::Inherent, 0x59},
    {"RORA", Kind::Inherent, 0x46}, {"RORB", Kind::Inherent, 0x56}, {"RTI", Kind::Inherent, 0x3B},
    {"RTS", Kind::Inherent, 0x39}, {"SEX", Kind::Inherent, 0x1D}, {"SWI", Kind::Inherent, 0x3F},
    {"SWI2", Kind::Inherent, 0x103F}, {"SWI3", Kind::Inherent, 0x113F}, {"SYNC", Kind::Inherent, 0x13},
    {"TSTA", Kind::Inherent, 0x4D}, {"TSTB", Kind::Inherent, 0x5D},
    {"ANDCC", Kind::Imm8Only, 0x1C}, {"ORCC", Kind::Imm8Only, 0x1A}, {"CWAI", Kind::Imm8Only, 0x3C},
    {"NEG", Kind::Mem, 0x00}, {"COM", Kind::Mem, 0x03}, {"LSR", Kind::Mem, 0x04}, {"ROR", Kind::Mem, 0x06},
    {"ASR", Kind::Mem, 0x07}, {"ASL", Kind::Mem, 0x08}, {"LSL", Kind::Mem, 0x08}, {"ROL", Kind::Mem, 0x09},
    {"DEC", Kind::Mem, 0x0A}, {"INC", Kind::Mem, 0x0C}, {"TST", Kind::Mem, 0x0D}, {"JMP", Kind::Mem, 0x0E},
    {"CLR", Kind::Mem, 0x0F},
    {"SUBA", Kind::Acc8, 0x80}, {"CMPA", Kind::Acc8, 0x81}, {"SBCA", Kind::Acc8, 0x82}, {"ANDA", Kind::Acc8, 0x84},
    {"BITA", Kind::Acc8, 0x85}, {"LDA", Kind::Acc8, 0x86}, {"EORA", Kind::Acc8, 0x88}, {"ADCA", Kind::Acc8, 0x89},
    {"ORA", Kind::Acc8, 0x8A}, {"ADDA", Kind::Acc8, 0x8B},
    {"SUBB", Kind::Acc8, 0xC0}, {"CMPB", Kind::Acc8, 0xC1}, {"SBCB", Kind::Acc8, 0xC2}, {"ANDB", Kind::Acc8, 0xC4},
    {"BITB", Kind::Acc8, 0xC5}, {"LDB", Kind::Acc8, 0xC6}, {"EORB", Kind::Acc8, 0xC8}, {"ADCB", Kind::Acc8, 0xC9},
    {"ORB", Kind::Acc8, 0xCA}, {"ADDB", Kind::Acc8, 0xCB}, {"LDAA", Kind::Acc8, 0x86}, {"LDAB", Kind::Acc8, 0xC6},
    {"ORAA", Kind::Acc8, 0x8A}, {"ORAB", Kind::Acc8, 0xCA},
    {"SUBD", Kind::Acc16, 0x83}, {"CMPX", Kind::Acc16, 0x8C}, {"LDX", Kind::Acc16, 0x8E}, {"ADDD", Kind::Acc16, 0xC3},
    {"LDD", Kind::Acc16, 0xCC}, {"LDU", Kind::Acc16, 0xCE}, {"CMPD", Kind::Acc16, 0x1083},
    {"CMPY", Kind::Acc16, 0x108C}, {"LDY", Kind::Acc16, 0x108E}, {"LDS", Kind::Acc16, 0x10CE},
    {"CMPU", Kind::Acc16, 0x1183}, {"CMPS", Kind::Acc16, 0x118C},
    {"STA", Kind::Store, 0x87}, {"STAA", Kind::Store, 0x87}, {"STB", Kind::Store, 0xC7}, {"STAB", Kind::Store, 0xC7},
    {"STD", Kind::Store, 0xCD}, {"STX", Kind::Store, 0x8F}, {"STU", Kind::Store, 0xCF}, {"STY", Kind::Store, 0x108F},
    {"STS", Kind::Store, 0x10CF},
    {"JSR", Kind::Jsr, 0x8D},
    {"LEAX", Kind::Lea, 0x30}, {"LEAY", Kind::Lea, 0x31}, {"LEAS", Kind::Lea, 0x32}, {"LEAU", Kind::Lea, 0x33},
    {"PSHS", Kind::StackOp, 0x34}, {"PULS", Kind::StackOp, 0x35}, {"PSHU", Kind::StackOp, 0x36},
    {"PULU", Kind::StackOp, 0x37},
    {"TFR", Kind::RegPair, 0x1F}, {"EXG", Kind::RegPair, 0x1E},
    {"BRA", Kind::Branch8, 0x20}, {"BRN", Kind::Branch8, 0x21}, {"BHI", Kind::Branch8, 0x22},
    {"BLS", Kind::Branch8, 0x23}, {"BCC", Kind::Branch8, 0x24}, {"BHS", Kind::Branch8, 0x24},
    {"BCS", Kind::Branch8, 0x25}, {"BLO", Kind::Branch8, 0x25}, {"BNE", Kind::Branch8, 0x26},
    {"BEQ", Kind::Branch8, 0x27}, {"BVC", Kind::Branch8, 0x28}, {"BVS", Kind::Branch8, 0x29},
    {"BPL", Kind::Branch8, 0x2A}, {"BMI", Kind::Branch8, 0x2B}, {"BGE", Kind::Branch8, 0x2C},
    {"BLT", Kind::Branch8, 0x2D}, {"BGT", Kind::Branch8, 0x2E}, {"BLE", Kind::Branch8, 0x2F},
    {"BSR", Kind::Branch8, 0x8D},
    {"LBRA", Kind::Branch16, 0x16}, {"LBSR", Kind::Branch16, 0x17}, {"LBRN", Kind::Branch16, 0x1021},
    {"LBHI", Kind::Branch16, 0x1022}, {"LBLS", Kind::Branch16, 0x1023}, {"LBCC", Kind::Branch16, 0x1024},
    {"LBHS", Kind::Branch16, 0x1024}, {"LBCS", Kind::Branch16, 0x1025}, {"LBLO", Kind::Branch16, 0x1025},
    {"LBNE", Kind::Branch16, 0x1026}, {"LBEQ", Kind::Branch16, 0x1027}, {"LBVC", Kind::Branch16, 0x1028},
    {"LBVS", Kind::Branch16, 0x1029}, {"LBPL", Kind::Branch16, 0x102A}, {"LBMI", Kind::Branch16, 0x102B},
    {"LBGE", Kind::Branch16, 0x102C}, {"LBLT", Kind::Branch16, 0x102D}, {"LBGT", Kind::Branch16, 0x102E},
    {"LBLE", Kind::Branch16, 0x102F},
};
// clang-format on

std::string upper(std::string s)
{
    // The cast matters: toupper is undefined for a negative char, which a byte above 0x7F can be.
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Carriage returns count as blanks, so source with CR LF line ends works although the lines are
// split at LF alone. Text of nothing but blanks gives an empty string.
std::string trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return {};
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Looks a mnemonic up without regard to case. The pointer leads into the constant table and stays
// valid; nullptr means that the name is unknown.
const Op* findOp(const std::string& name)
{
    std::string u = upper(name);
    for (const Op& op : kOps) {
        if (u == op.name)
            return &op;
    }
    return nullptr;
}

// Splits operands at top-level commas (not inside brackets, parentheses or quotes).
std::vector<std::string> splitOperands(const std::string& s)
{
    // The result has at least one item: empty text gives one empty string, which the callers
    // report as a missing value or a bad register. For example, 1,(2,3),"a,b" gives three items.
    std::vector<std::string> out;
    std::string cur;
    int depth = 0;
    char quote = 0;
    for (char c : s) {
        // Inside quotes, commas and brackets are plain text until the same quote character comes
        // again.
        if (quote) {
            cur += c;
            if (c == quote)
                quote = 0;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            cur += c;
        } else if (c == '(' || c == '[') {
            ++depth;
            cur += c;
        } else if (c == ')' || c == ']') {
            --depth;
            cur += c;
        } else if (c == ',' && depth == 0) {
            out.push_back(trim(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(trim(cur));
    return out;
}

// The result of an expression. In pass 2 a forward reference carries its value from pass 1 but
// still has known false, since its definition has not been reached again.
struct Value {
    int64_t v = 0;
    bool known = true; // false when a symbol is not defined yet in this pass
};

// Holds the state of one assembly. Symbols, instruction sizes and the result live through both
// passes, while the counter, the direct page and the set of names defined so far start afresh in
// each. An object is good for one run, because run moves the result out.
class Assembler {
public:
    explicit Assembler(const std::string& fileName) : file_(fileName) {}

    Result run(const std::string& source)
    {
        std::vector<std::string> lines;
        std::istringstream in(source);
        std::string line;
        while (std::getline(in, line))
            lines.push_back(line);
        // Pass 1 fixes every symbol and instruction size; pass 2 emits with the same sizes.
        for (pass_ = 1; pass_ <= 2; ++pass_) {
            // Both passes must start from the same state, or the addresses of pass 2 would not
            // match the labels fixed in pass 1.
            pc_ = 0;
            dp_ = 0;
            // symbols_ is kept on purpose: that is how pass 2 gets the values of labels defined
            // further down.
            definedThisPass_.clear();
            ended_ = false;
            // END stops the pass after its own line, so that line still reaches the listing and
            // later ones are not looked at.
            for (size_t i = 0; i < lines.size() && !ended_; ++i) {
                // Counted from 1 for the messages, and also the key under which an instruction's
                // size is found again in pass 2.
                lineNo_ = static_cast<int>(i) + 1;
                listLine_ = lines[i];
                // Taken before the statement moves the counter: the listing and the * operand both
                // need the address where the line starts.
                lineStart_ = pc_;
                lineBytes_.clear();
                statement(lines[i]);
                if (pass_ == 2)
                    addListing();
            }
        }
        for (const auto& [name, value] : symbols_)
            result_.symbols[name] = value;
        return std::move(result_);
    }

private:
    std::string file_;
    int pass_ = 1;
    int lineNo_ = 0;
    int64_t pc_ = 0;
    // The page the source claims with SETDP. It decides when an address can be written in the
    // one-byte direct form.
    int64_t dp_ = 0;
    bool ended_ = false;
    std::map<std::string, int64_t> symbols_;
    // Used as a set: the presence of a name counts, not the stored value.
    std::map<std::string, bool> definedThisPass_;
    std::map<int, size_t> sizes_; // instruction size chosen in pass 1, by line
    Result result_;
    std::string listLine_;
    int64_t lineStart_ = 0;
    std::vector<uint8_t> lineBytes_;

    // Records the message with file and line and returns, so callers must leave the statement or
    // pick a fallback value themselves. Messages about undefined names are held back in pass 1,
    // where a later label is simply not known yet.
    void error(const std::string& msg)
    {
        if (pass_ == 2 || msg.find("undefined") == std::string::npos) {
            for (const auto& e : result_.errors) {
                if (e.line == lineNo_ && e.message == msg)
                    return;
            }
            result_.errors.push_back({lineNo_, file_ + ":" + std::to_string(lineNo_) + ": " + msg});
        }
    }

    // Builds one listing line: the address, a byte column of fixed width and the source text as
    // written.
    void addListing()
    {
        char head[32];
        std::snprintf(head, sizeof head, "%04X ", static_cast<unsigned>(lineStart_ & 0xFFFF));
        std::string bytes;
        // Six bytes are twelve digits and fit the 13-character column. The rest of a longer line
        // is left out of the listing but is still in the result.
        for (size_t i = 0; i < lineBytes_.size() && i < 6; ++i) {
            char b[4];
            std::snprintf(b, sizeof b, "%02X", lineBytes_[i]);
            bytes += b;
        }
        bytes.resize(13, ' ');
        result_.listing += std::string(head) + bytes + " " + listLine_ + "\n";
    }

    // The one place where bytes are produced. Pass 1 just counts them, pass 2 stores them, and
    // both advance the counter, which keeps the labels right. An address outside 64K is an error,
    // and its byte is listed but not stored. A second byte for the same address replaces the
    // first.
    void emit(uint8_t b)
    {
        if (pass_ == 2) {
            if (pc_ < 0 || pc_ > 0xFFFF)
                error("address outside 0000-FFFF");
            else
                result_.bytes[static_cast<uint32_t>(pc_)] = b;
            lineBytes_.push_back(b);
        }
        ++pc_;
    }
    // High byte first, the order the 6809 uses. Negative values come out in two's complement: -2
    // gives FF FE.
    void emit16(int64_t v)
    {
        emit(static_cast<uint8_t>(v >> 8));
        emit(static_cast<uint8_t>(v));
    }
    void emitOpcode(uint16_t op)
    {
        if (op > 0xFF)
            emit(static_cast<uint8_t>(op >> 8));
        emit(static_cast<uint8_t>(op));
    }

    // In pass 1 a second definition is an error and the first value stays. The check cannot run in
    // pass 2, where every name is already in the table from pass 1.
    void define(const std::string& name, int64_t value)
    {
        if (pass_ == 1 && symbols_.count(name)) {
            error("label defined twice: " + name);
            return;
        }
        symbols_[name] = value;
        definedThisPass_[name] = true;
    }

    // ---- expressions

    struct Parser {
        // A parser serves one eval call and holds references to the assembler and the text. p
        // moves forward through the text and is not set back. known turns false as soon as one
        // symbol is not defined yet in this pass, and failed marks a syntax error for eval to
        // report.
        Assembler& a;
        const std::string& s;
        size_t p = 0;
        bool known = true;
        bool failed = false;

        // Values are 32 bits wide; a number or a result past that is an error, never a wrap
        // or an overflow of the 64-bit arithmetic underneath.
        bool overflowed = false;
        // Reports once per expression. The flag stays set, so the enclosing expr calls give up
        // with 0 instead of calculating on.
        void past32()
        {
            if (!overflowed)
                a.error("value past 32 bits: " + s);
            overflowed = true;
        }
        // Accepts the signed and the unsigned range together, so both -1 and $FFFFFFFF pass.
        static bool fits32(int64_t v) { return v >= -0x80000000ll && v <= 0xFFFFFFFFll; }

        void ws()
        {
            while (p < s.size() && (s[p] == ' ' || s[p] == '\t'))
                ++p;
        }
        // Reads one operand: a parenthesis, a sign, a character, a number or a symbol. Signs and ~
        // call primary again and not expr, so they bind tighter than any binary operator: -2+5 is
        // 3, not -7.
        int64_t primary()
        {
            ws();
            if (p >= s.size()) {
                failed = true;
                return 0;
            }
            char c = s[p];
            if (c == '(') {
                ++p;
                // Parentheses start again at the lowest precedence, so any operator may stand
                // inside them.
                int64_t v = expr(0);
                ws();
                if (p < s.size() && s[p] == ')')
                    ++p;
                else
                    failed = true;
                return v;
            }
            if (c == '-') {
                ++p;
                return -primary();
            }
            if (c == '+') {
                ++p;
                return primary();
            }
            if (c == '~') {
                ++p;
                return ~primary();
            }
            if (c == '*') {
                ++p;
                // Where an operand is expected, * is the address of the line; after an operand,
                // peekOp reads the same character as multiplication. So ***2 is the address times
                // an address, while *+2 is two bytes past the line's start.
                return a.lineStart_;
            }
            if (c == '\'') {
                if (p + 1 < s.size()) {
                    int64_t v = static_cast<unsigned char>(s[p + 1]);
                    p += 2;
                    // The closing quote is optional: 'A and 'A' both give 65.
                    if (p < s.size() && s[p] == '\'')
                        ++p;
                    return v;
                }
                failed = true;
                return 0;
            }
            int base = 10;
            // As with *, the position decides about %: here it starts a binary number, after an
            // operand it is the remainder. So 7%%101 is 7 % 5 = 2.
            if (c == '$') {
                base = 16;
                ++p;
            } else if (c == '%') {
                base = 2;
                ++p;
            } else if (c == '0' && p + 1 < s.size() && (s[p + 1] == 'x' || s[p + 1] == 'X')) {
                base = 16;
                p += 2;
            }
            if (base != 10 || std::isdigit(static_cast<unsigned char>(c))) {
                int64_t v = 0;
                size_t start = p;
                while (p < s.size()) {
                    int d;
                    char ch = static_cast<char>(std::tolower(static_cast<unsigned char>(s[p])));
                    if (ch >= '0' && ch <= '9')
                        d = ch - '0';
                    else if (ch >= 'a' && ch <= 'f')
                        d = ch - 'a' + 10;
                    else
                        break;
                    // A digit too large for the base ends the number. In %102 the 2 is left over,
                    // and eval then reports a bad expression because text remains.
                    if (d >= base)
                        break;
                    v = v * base + d;
                    ++p;
                    // Checked after each digit, so v is at most $FFFFFFFF before the next
                    // multiplication and cannot overflow 64 bits.
                    if (v > 0xFFFFFFFFll) {
                        past32();
                        // The rest of the digits belong to this number.
                        while (p < s.size() && std::isxdigit(static_cast<unsigned char>(s[p])))
                            ++p;
                        return 0;
                    }
                }
                // A prefix with no digit after it, such as a lone $, is a syntax error and not
                // zero.
                if (p == start)
                    failed = true;
                return v;
            }
            if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '@') {
                size_t start = p;
                while (p < s.size() && (std::isalnum(static_cast<unsigned char>(s[p])) || s[p] == '_' ||
                                        s[p] == '.' || s[p] == '@'))
                    ++p;
                // Symbol names keep their case, unlike mnemonics and registers: Loop and loop are
                // two symbols.
                std::string name = s.substr(start, p - start);
                auto it = a.symbols_.find(name);
                // In pass 1 this may be a label further down, so it counts as 0 with known false
                // and no message. In pass 2 all labels have been seen, so a missing one is an
                // error.
                if (it == a.symbols_.end()) {
                    known = false;
                    if (a.pass_ == 2)
                        a.error("undefined symbol: " + name);
                    return 0;
                }
                if (!a.definedThisPass_.count(name))
                    known = false;
                return it->second;
            }
            failed = true;
            return 0;
        }
        // A higher number binds tighter; -1 means no operator. Shifts bind less than + and -, so
        // 1<<2+1 is 1<<3 = 8.
        static int prec(const std::string& op)
        {
            if (op == "|")
                return 1;
            if (op == "^")
                return 2;
            if (op == "&")
                return 3;
            if (op == "<<" || op == ">>")
                return 4;
            if (op == "+" || op == "-")
                return 5;
            if (op == "*" || op == "/" || op == "%")
                return 6;
            return -1;
        }
        std::string peekOp()
        {
            ws();
            if (p >= s.size())
                return {};
            // The shifts are tested first since they take two characters. A single < or > is no
            // operator and ends the expression.
            if (s.compare(p, 2, "<<") == 0 || s.compare(p, 2, ">>") == 0)
                return s.substr(p, 2);
            char c = s[p];
            if (std::string("+-*/%&|^").find(c) != std::string::npos)
                return std::string(1, c);
            return {};
        }
        // Precedence climbing: takes an operand, then keeps folding in operators that bind at
        // least as tightly as minPrec and leaves weaker ones to the caller. In 1+2*3 the call for
        // the right side of + takes 2*3 whole, which gives 7.
        int64_t expr(int minPrec)
        {
            int64_t lhs = primary();
            for (;;) {
                std::string op = peekOp();
                int pr = prec(op);
                if (op.empty() || pr < minPrec || pr < 0)
                    break;
                p += op.size();
                // pr + 1 makes operators of equal rank group from the left: 10-4-3 reads 4 alone
                // as the right side, gets 6, and then subtracts 3.
                int64_t rhs = expr(pr + 1);
                if (overflowed)
                    return 0;
                if (op == "+")
                    lhs += rhs;
                else if (op == "-")
                    lhs -= rhs;
                else if (op == "*") {
                    // Two operands near $FFFFFFFF multiply to almost 2 to the 64th, more than the
                    // signed type holds, so the product itself must be checked before its range
                    // is.
                    if (__builtin_mul_overflow(lhs, rhs, &lhs) || !fits32(lhs)) {
                        past32();
                        return 0;
                    }
                } else if (op == "/" || op == "%") {
                    if (rhs == 0) {
                        // A symbol not defined yet counts as 0 in pass 1, so a zero divisor is
                        // reported only when every symbol read so far is known. The result is 0
                        // either way.
                        if (known)
                            a.error("division by zero");
                        lhs = 0;
                    } else {
                        lhs = op == "/" ? lhs / rhs : lhs % rhs;
                    }
                } else if (op == "&")
                    lhs &= rhs;
                else if (op == "|")
                    lhs |= rhs;
                else if (op == "^")
                    lhs ^= rhs;
                else if (op == "<<")
                    lhs = rhs < 0 || lhs == 0 ? 0
                          : rhs < 33          ? static_cast<int64_t>(static_cast<uint64_t>(lhs) << rhs)
                                              : INT64_MAX; // past 32 bits whatever it was
                else
                    lhs = rhs >= 0 && rhs < 63 ? lhs >> rhs : 0;
                // A left shift by 33 or more of a nonzero value was set to INT64_MAX above, so
                // that it is caught here.
                if (!fits32(lhs)) {
                    past32();
                    return 0;
                }
                // Folds the result to signed 32 bits, so that the two ways to write a bit pattern
                // agree from here on: $FFFFFFF0|$F becomes -1. A lone number with no operator does
                // not come through here and keeps its unsigned value.
                lhs &= 0xFFFFFFFFll;
                if (lhs & 0x80000000ll)
                    lhs -= 0x100000000ll;
            }
            return lhs;
        }
    };

    // Evaluates a complete operand. Text left over after the expression is an error, so 12A or 1 2
    // is refused. After a bad expression the value is 0 and marked as known, which keeps EQU from
    // adding a second complaint about the same text.
    Value eval(const std::string& text)
    {
        Parser ps{*this, text};
        int64_t v = ps.expr(0);
        ps.ws();
        if (ps.failed || ps.p != text.size()) {
            error("bad expression: " + text);
            return {0, true};
        }
        return {v, ps.known};
    }

    // ---- statements

    void statement(const std::string& raw)
    {
        std::string line = raw;
        // A * or ; in the first column makes the whole line a comment. Further right, * belongs to
        // an expression.
        if (!line.empty() && (line[0] == '*' || line[0] == ';'))
            return;
        // Strip a comment that is not inside quotes.
        char quote = 0;
        for (size_t i = 0; i < line.size(); ++i) {
            char c = line[i];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || (c == '\'' && i + 2 < line.size() && line[i + 2] == '\'')) {
                // An apostrophe opens a quote only in the closed form 'x'. A lone 'A has no end to
                // wait for and would otherwise hide a ; further along.
                quote = c;
            } else if (c == ';') {
                line.resize(i);
                break;
            }
        }
        std::string label;
        size_t pos = 0;
        // Text in the first column is a label, with or without a colon, so a mnemonic written
        // there would be taken for one. Instructions have to be indented or follow a label.
        if (!line.empty() && !std::isspace(static_cast<unsigned char>(line[0]))) {
            while (pos < line.size() && !std::isspace(static_cast<unsigned char>(line[pos])) &&
                   line[pos] != ':')
                ++pos;
            label = line.substr(0, pos);
            if (pos < line.size() && line[pos] == ':')
                ++pos;
        }
        std::string rest = trim(line.substr(pos));
        std::string mnemonic, operands;
        size_t sp = rest.find_first_of(" \t");
        mnemonic = sp == std::string::npos ? rest : rest.substr(0, sp);
        // Everything up to the end of the line belongs to the operands, so a remark after them
        // needs a ; in front.
        operands = sp == std::string::npos ? std::string() : trim(rest.substr(sp));
        // An indented label is recognised by its colon. The rest is then split once more, so that
        // "  loop: LDA #1" gives the label loop, the mnemonic LDA and the operand #1.
        if (label.empty() && !mnemonic.empty() && mnemonic.back() == ':') {
            label = mnemonic.substr(0, mnemonic.size() - 1);
            rest = operands;
            sp = rest.find_first_of(" \t");
            mnemonic = sp == std::string::npos ? rest : rest.substr(0, sp);
            operands = sp == std::string::npos ? std::string() : trim(rest.substr(sp));
        }
        std::string um = upper(mnemonic);
        // Handled before the general label case, because here the label takes the value of the
        // expression and not the current address.
        if (um == "EQU" || um == "=") {
            if (label.empty()) {
                error("EQU needs a label");
                return;
            }
            Value v = eval(operands);
            // Checked in pass 1, since lines that follow may choose their size by this value. The
            // name is defined even after the error, so its later uses do not fail as well.
            if (pass_ == 1 && !v.known)
                error("EQU value must be known when defined: " + operands);
            define(label, v.v);
            return;
        }
        // The label gets the address before the statement acts. On a line with ORG or ALIGN it
        // therefore names the old position, and with RMB the first reserved byte.
        if (!label.empty())
            define(label, pc_);
        if (mnemonic.empty())
            return;
        if (directive(um, operands))
            return;
        const Op* op = findOp(mnemonic);
        if (!op) {
            error("unknown mnemonic: " + mnemonic);
            return;
        }
        instruction(*op, operands);
    }

    // Returns true whenever the name is a directive, even after an error, so that statement does
    // not go on to report an unknown mnemonic.
    bool directive(const std::string& d, const std::string& operands)
    {
        if (d == "ORG") {
            pc_ = eval(operands).v;
            // The listing and a * on this line would otherwise still use the address before the
            // move.
            lineStart_ = pc_;
            return true;
        }
        // Emits no code: the program must load the DP register itself. After SETDP $20, LDA $2010
        // becomes 96 10 instead of B6 20 10.
        if (d == "SETDP") {
            dp_ = eval(operands).v & 0xFF;
            return true;
        }
        if (d == "END") {
            ended_ = true;
            return true;
        }
        if (d == "FCB" || d == "DB" || d == "FCC" || d == "FDB" || d == "DW") {
            bool words = d == "FDB" || d == "DW";
            for (const std::string& item : splitOperands(operands)) {
                if (item.size() >= 2 &&
                    (item[0] == '"' || (d == "FCC" && (item[0] == '\'' || item[0] == '/'))) &&
                    item.back() == item[0]) {
                    // Leaves out the two delimiters and emits one byte per character, for the word
                    // directives as well. An empty string emits nothing.
                    for (size_t i = 1; i + 1 < item.size(); ++i)
                        emit(static_cast<uint8_t>(item[i]));
                    continue;
                }
                if (item.empty()) {
                    error("empty value");
                    continue;
                }
                int64_t v = eval(item).v;
                if (words) {
                    emit16(v);
                } else {
                    // Both signed and unsigned bytes are accepted: -1 and 255 give FF. The check
                    // waits for pass 2, when forward references have their values.
                    if (pass_ == 2 && (v < -128 || v > 255))
                        error("byte value out of range: " + item);
                    emit(static_cast<uint8_t>(v));
                }
            }
            return true;
        }
        // Moves the counter without emitting, so the reserved addresses are absent from the
        // result, and image() shows its fill byte there.
        if (d == "RMB" || d == "DS") {
            Value v = eval(operands);
            if (v.v < 0 || v.v > 0x10000)
                error("bad size: " + operands);
            else
                pc_ += v.v;
            return true;
        }
        if (d == "FILL") {
            auto ops = splitOperands(operands);
            if (ops.size() != 2) {
                error("FILL needs value,count");
                return true;
            }
            int64_t value = eval(ops[0]).v, count = eval(ops[1]).v;
            // The limit is the whole 64K address space; it also keeps a mistyped count from
            // looping for a very long time.
            if (count < 0 || count > 0x10000) {
                error("bad count: " + ops[1]);
                return true;
            }
            for (int64_t i = 0; i < count; ++i)
                emit(static_cast<uint8_t>(value));
            return true;
        }
        if (d == "ALIGN") {
            int64_t n = eval(operands).v;
            // Zero has to be refused before the remainder below divides by it.
            if (n <= 0 || n > 0x10000) {
                error("bad alignment: " + operands);
                return true;
            }
            // Skips without emitting, and n need not be a power of two. From $1003, ALIGN 16 moves
            // to $1010; an address that already fits stays.
            while (pc_ % n)
                ++pc_;
            return true;
        }
        return false;
    }

    // The 4-bit register codes of TFR and EXG: 16-bit registers from 0, 8-bit registers from 8.
    // Returns -1 for any other name.
    static int regCode(const std::string& r)
    {
        static const std::map<std::string, int> codes = {{"D", 0},   {"X", 1},  {"Y", 2}, {"U", 3},
                                                         {"S", 4},   {"PC", 5}, {"A", 8}, {"B", 9},
                                                         {"CC", 10}, {"DP", 11}};
        auto it = codes.find(upper(trim(r)));
        return it == codes.end() ? -1 : it->second;
    }

    // The 2-bit register number of an indexed postbyte. It is not the numbering of regCode: X is 0
    // here and 1 there.
    static int indexReg(const std::string& r)
    {
        std::string u = upper(trim(r));
        if (u == "X")
            return 0;
        if (u == "Y")
            return 1;
        if (u == "U")
            return 2;
        if (u == "S")
            return 3;
        return -1;
    }

    // Emits the postbyte and offset of an indexed operand; false when the text is not one.
    bool indexed(const std::string& text)
    {
        // The opcode must be emitted before this call, because PC-relative offsets are counted
        // from pc_. A malformed operand is reported here and still answers true, so that the
        // caller does not add a message of its own.
        std::string t = trim(text);
        bool indirect = false;
        if (!t.empty() && t.front() == '[') {
            if (t.back() != ']') {
                error("missing ]: " + text);
                return true;
            }
            indirect = true;
            t = trim(t.substr(1, t.size() - 2));
        }
        const uint8_t ind = indirect ? 0x10 : 0x00;
        // Finds the comma between offset and register. One inside parentheses belongs to the
        // offset expression.
        size_t comma = std::string::npos;
        {
            int depth = 0;
            for (size_t i = 0; i < t.size(); ++i) {
                if (t[i] == '(')
                    ++depth;
                else if (t[i] == ')')
                    --depth;
                else if (t[i] == ',' && depth == 0) {
                    comma = i;
                    break;
                }
            }
        }
        if (comma == std::string::npos) {
            if (!indirect)
                return false;
            emit(0x9F); // [n]
            emit16(eval(t).v);
            return true;
        }
        std::string off = trim(t.substr(0, comma));
        std::string reg = trim(t.substr(comma + 1));
        std::string ureg = upper(reg);
        // Auto increment and decrement.
        int inc = 0, dec = 0;
        // Counts the signs so that one step and two steps can be told apart; three or more are
        // refused further down.
        while (!ureg.empty() && ureg.back() == '+') {
            ++inc;
            ureg.pop_back();
        }
        while (!ureg.empty() && ureg.front() == '-') {
            ++dec;
            ureg.erase(ureg.begin());
        }
        // The text before the comma is the target address, not the offset; the offset is worked
        // out from it. This holds for PC as well as for PCR.
        if (ureg == "PCR" || ureg == "PC") {
            if (inc || dec) {
                error("bad indexed operand: " + text);
                return true;
            }
            Value v = eval(off.empty() ? "0" : off);
            size_t& size = sizes_[lineNo_];
            if (pass_ == 1) {
                int64_t rel8 = v.v - (pc_ + 1 + opcodeLenHint_ + 1);
                size = (v.known && rel8 >= -128 && rel8 <= 127) ? 1 : 2;
            }
            if (size == 1) {
                emit(static_cast<uint8_t>(0x8C | ind));
                // The offset counts from the byte after itself, and pc_ stands on it now. For LDA
                // $1010,PCR at $1000 the offset byte is at $1002, so it is $1010 - $1003 = $0D and
                // the code is A6 8C 0D.
                int64_t rel = v.v - (pc_ + 1);
                if (pass_ == 2 && (rel < -128 || rel > 127))
                    error("PCR offset out of range");
                emit(static_cast<uint8_t>(rel));
            } else {
                emit(static_cast<uint8_t>(0x8D | ind));
                emit16(v.v - (pc_ + 2));
            }
            return true;
        }
        int rr = indexReg(ureg);
        if (rr < 0) {
            error("bad index register: " + reg);
            return true;
        }
        // Bit 7 marks every form but the 5-bit offset, bits 5 and 6 hold the register, and bit 4
        // means indirect. Y gives A0, and B0 within brackets.
        const uint8_t base = static_cast<uint8_t>(0x80 | (rr << 5) | ind);
        if (inc || dec) {
            // The 6809 has no indirect form that steps by one, so [,X+] is refused while [,X++]
            // passes. A step cannot be combined with an offset either.
            if (!off.empty() || (inc && dec) || inc > 2 || dec > 2 || (indirect && (inc == 1 || dec == 1))) {
                error("bad indexed operand: " + text);
                return true;
            }
            emit(static_cast<uint8_t>(base | (inc == 1 ? 0x00 : inc == 2 ? 0x01 : dec == 1 ? 0x02 : 0x03)));
            return true;
        }
        std::string uoff = upper(off);
        // No offset at all takes the form without an offset byte: ,X gives 84.
        if (off.empty()) {
            emit(static_cast<uint8_t>(base | 0x04));
            return true;
        }
        // The register names win here, so a symbol called A, B or D cannot serve as an offset on
        // its own.
        if (uoff == "A" || uoff == "B" || uoff == "D") {
            emit(static_cast<uint8_t>(base | (uoff == "A" ? 0x06 : uoff == "B" ? 0x05 : 0x0B)));
            return true;
        }
        bool force8 = false, force16 = false;
        if (off[0] == '<') {
            force8 = true;
            off = off.substr(1);
        } else if (off[0] == '>') {
            force16 = true;
            off = off.substr(1);
        }
        Value v = eval(off);
        size_t& size = sizes_[lineNo_];
        // size is the number of offset bytes after the postbyte; 0 puts a 5-bit offset into the
        // postbyte itself. An unknown value gets 16 bits, since it may turn out to be anything.
        // The 5-bit form has no indirect variant, so within brackets the smallest is 8 bits.
        if (pass_ == 1) {
            if (force16 || !v.known)
                size = 2;
            else if (force8)
                size = 1;
            else if (!indirect && v.v >= -16 && v.v <= 15)
                size = 0;
            else
                size = (v.v >= -128 && v.v <= 127) ? 1 : 2;
        }
        if (size == 0) {
            // Built without base, because bit 7 must be clear in this form: 5,Y gives 25 and -1,X
            // gives 1F.
            emit(static_cast<uint8_t>((rr << 5) | (v.v & 0x1F)));
        } else if (size == 1) {
            if (pass_ == 2 && (v.v < -128 || v.v > 127))
                error("offset out of 8-bit range");
            emit(static_cast<uint8_t>(base | 0x08));
            emit(static_cast<uint8_t>(v.v));
        } else {
            emit(static_cast<uint8_t>(base | 0x09));
            emit16(v.v);
        }
        return true;
    }

    int opcodeLenHint_ = 1;

    // A memory operand: direct, indexed or extended. Opcodes are given for each mode.
    void memoryOperand(const std::string& operand, uint16_t direct, uint16_t idx, uint16_t ext)
    {
        std::string t = trim(operand);
        if (t.empty()) {
            error("missing operand");
            return;
        }
        // A bracket or a comma marks an indexed operand; a plain expression has neither and is a
        // direct or extended address.
        if (t.front() == '[' || t.find(',') != std::string::npos) {
            emitOpcode(idx);
            opcodeLenHint_ = idx > 0xFF ? 2 : 1;
            indexed(t);
            return;
        }
        bool forceDirect = false, forceExt = false;
        if (t.front() == '<') {
            forceDirect = true;
            t = t.substr(1);
        } else if (t.front() == '>') {
            forceExt = true;
            t = t.substr(1);
        }
        Value v = eval(t);
        size_t& size = sizes_[lineNo_];
        // The form is settled in pass 1 and merely looked up in pass 2. Choosing again with the
        // forward references known could shorten the instruction and shift all labels behind it.
        if (pass_ == 1) {
            if (forceDirect)
                size = 1;
            else if (forceExt || !v.known)
                size = 2;
            else
                size = ((v.v >> 8) & 0xFF) == dp_ && v.v >= 0 && v.v <= 0xFFFF ? 1 : 2;
        }
        // Size 1 is direct, where just the low byte is written and the processor takes the high
        // byte from DP. Size 2 is extended, with the full address.
        if (size == 1) {
            emitOpcode(direct);
            emit(static_cast<uint8_t>(v.v));
        } else {
            emitOpcode(ext);
            if (pass_ == 2 && (v.v < -32768 || v.v > 0xFFFF))
                error("address out of range: " + t);
            emit16(v.v);
        }
    }

    void instruction(const Op& op, const std::string& operands)
    {
        // The prefix is kept apart so that adding a mode offset changes the low byte alone. LDY,
        // 0x108E, becomes 0x109E direct, 0x10AE indexed and 0x10BE extended.
        const uint16_t page = op.opcode & 0xFF00;
        const uint8_t base = static_cast<uint8_t>(op.opcode);
        switch (op.kind) {
        case Kind::Inherent:
            if (!operands.empty())
                error(std::string(op.name) + " takes no operand");
            emitOpcode(op.opcode);
            return;
        case Kind::Imm8Only: {
            if (operands.empty() || operands[0] != '#') {
                error(std::string(op.name) + " needs #value");
                return;
            }
            emitOpcode(op.opcode);
            emit(static_cast<uint8_t>(eval(operands.substr(1)).v));
            return;
        }
        case Kind::Acc8:
        case Kind::Acc16:
            // Without a # the operand is a memory address, encoded the same way as for a store,
            // hence the fall through.
            if (!operands.empty() && operands[0] == '#') {
                emitOpcode(op.opcode);
                int64_t v = eval(operands.substr(1)).v;
                if (op.kind == Kind::Acc8) {
                    if (pass_ == 2 && (v < -128 || v > 255))
                        error("immediate value out of range: " + operands);
                    emit(static_cast<uint8_t>(v));
                } else {
                    emit16(v);
                }
                return;
            }
            [[fallthrough]];
        case Kind::Store:
            if (op.kind == Kind::Store && !operands.empty() && operands[0] == '#') {
                error(std::string(op.name) + " has no immediate form");
                return;
            }
            memoryOperand(operands, static_cast<uint16_t>(page | static_cast<uint8_t>(base + 0x10)),
                          static_cast<uint16_t>(page | static_cast<uint8_t>(base + 0x20)),
                          static_cast<uint16_t>(page | static_cast<uint8_t>(base + 0x30)));
            return;
        case Kind::Mem:
            if (!operands.empty() && operands[0] == '#') {
                error(std::string(op.name) + " has no immediate form");
                return;
            }
            // These groups sit at other distances than the accumulator ones: JMP is 0E direct, 6E
            // indexed and 7E extended.
            memoryOperand(operands, base, static_cast<uint8_t>(base + 0x60),
                          static_cast<uint8_t>(base + 0x70));
            return;
        // The opcodes are written out here; the one in the table is not used for this kind.
        case Kind::Jsr: memoryOperand(operands, 0x9D, 0xAD, 0xBD); return;
        case Kind::Lea:
            emitOpcode(op.opcode);
            opcodeLenHint_ = 1;
            if (!indexed(operands))
                error(std::string(op.name) + " needs an indexed operand");
            return;
        case Kind::StackOp: {
            // Bit 0x40 stands for the stack pointer that is not in use: U for PSHS and PULS, S for
            // PSHU and PULU. A stack's own pointer is refused.
            const bool userStack = base == 0x36 || base == 0x37;
            uint8_t mask = 0;
            // One bit per register, so the order in the source does not matter and repeats have no
            // effect. PSHS D,X,PC gives 06 | 10 | 80 = 96.
            for (const std::string& r : splitOperands(operands)) {
                std::string u = upper(r);
                if (u == "CC")
                    mask |= 0x01;
                else if (u == "A")
                    mask |= 0x02;
                else if (u == "B")
                    mask |= 0x04;
                else if (u == "D")
                    mask |= 0x06;
                else if (u == "DP")
                    mask |= 0x08;
                else if (u == "X")
                    mask |= 0x10;
                else if (u == "Y")
                    mask |= 0x20;
                else if ((u == "U" && !userStack) || (u == "S" && userStack))
                    mask |= 0x40;
                else if (u == "PC")
                    mask |= 0x80;
                else
                    error("bad register in list: " + r);
            }
            emitOpcode(op.opcode);
            emit(mask);
            return;
        }
        case Kind::RegPair: {
            auto regs = splitOperands(operands);
            int r1 = regs.size() == 2 ? regCode(regs[0]) : -1;
            int r2 = regs.size() == 2 ? regCode(regs[1]) : -1;
            if (r1 < 0 || r2 < 0) {
                error("bad register pair: " + operands);
                return;
            }
            emitOpcode(op.opcode);
            // The first register goes into the high half: TFR A,DP gives 1F 8B.
            emit(static_cast<uint8_t>(r1 << 4 | r2));
            return;
        }
        case Kind::Branch8: {
            emitOpcode(op.opcode);
            Value v = eval(operands);
            // pc_ is past the opcode, and the offset counts from the byte after itself. BRA * at
            // $1000 gives $1000 - $1002 = -2, which is FE. The range is checked in pass 2 because
            // a forward target reads as 0 in pass 1.
            int64_t rel = v.v - (pc_ + 1);
            if (pass_ == 2 && (rel < -128 || rel > 127))
                error("branch out of range: " + operands);
            emit(static_cast<uint8_t>(rel));
            return;
        }
        case Kind::Branch16: {
            emitOpcode(op.opcode);
            Value v = eval(operands);
            // Counted from the end of the two offset bytes. No range check is needed, since a
            // 16-bit offset wraps around and reaches the whole 64K.
            emit16(v.v - (pc_ + 2));
            return;
        }
        }
    }
};

} // namespace

// Copies the part of the result that lies in the window into a flat block. Addresses that no
// statement wrote keep the fill byte, and bytes outside the window are left out.
std::vector<uint8_t> Result::image(uint32_t base, uint32_t size, uint8_t fill) const
{
    std::vector<uint8_t> out(size, fill);
    for (auto it = bytes.lower_bound(base); it != bytes.end() && it->first < base + size; ++it)
        out[it->first - base] = it->second;
    return out;
}

// Each call uses a new Assembler, so no symbols carry over from one source to the next. Failures
// are reported through the errors of the result, which can hold bytes as well.
Result assemble(const std::string& source, const std::string& fileName)
{
    Assembler a(fileName);
    return a.run(source);
}

} // namespace asm6809
