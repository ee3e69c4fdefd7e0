/*
 * Checks that compiled expressions give the texts and truth values the record implies, and that
 * three evaluation paths agree: unbound, bound to work area 5, and the general Evaluate. The
 * fixture puts one wide record in area 5 under alias fa_nx and a two-field record in area 13 under
 * WYR, then makes area 5 current, so plain names resolve to the wide record. Texts compiled with
 * CompileStored are held to stricter rules: they may not call registered routines or functions
 * whose result changes by itself, and their string results are bounded. Each test starts and ends
 * with ResetRunState, because work areas, variables and routines are process-wide and would
 * otherwise carry over between tests.
 */
#include "runtime/expression.h"

#include <gtest/gtest.h>

#include "runtime/call_registry.h"
#include "runtime/conversions.h"
#include "runtime/memory_table.h"
#include "runtime/runtime_error.h"
#include "runtime/run_state.h"
#include "runtime/variables.h"
#include "runtime/work_area.h"

namespace serwis::runtime {
namespace {

// One record carrying every field named in the stored key expressions and
// conditions, open under alias FA_NX (one key qualifies a field with it), and
// a second table WYR for conditions that compare with another area.
class ExpressionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears variables, routines and settings left by an earlier test before the tables are built.
    ResetRunState();
    // Empties every work area of the global WorkAreas so areas 5 and 13 start unused.
    areas.CloseAll();
    // Widths matter for the expected keys: character fields come back padded to their width, so
    // INDEKS (width 8) holding AB123 reads as "AB123   ". N fields carry their decimals, D fields
    // are dates and ZNAK is the one logical field.
    auto t = std::make_unique<MemoryTable>(std::vector<FieldInfo>{
        {"MAG", 'C', 1, 0},       {"INDEKS", 'C', 8, 0},   {"NAZWA", 'C', 10, 0},
        {"SUR", 'C', 4, 0},       {"DATA_PZ", 'D', 8, 0},  {"T_W_O_K", 'C', 8, 0},
        {"ATEST", 'C', 4, 0},     {"CENA2", 'N', 10, 2},   {"ODB", 'C', 5, 0},
        {"REGON", 'C', 13, 0},    {"CENA", 'N', 10, 2},    {"LP", 'C', 4, 0},
        {"RD", 'C', 3, 0},        {"NRD", 'C', 8, 0},      {"DATA", 'D', 8, 0},
        {"R_P", 'C', 1, 0},       {"S_Z", 'C', 1, 0},      {"ODBIORC1", 'C', 10, 0},
        {"KTO", 'C', 1, 0},       {"TRESC", 'C', 20, 0},   {"OBWN", 'N', 12, 2},
        {"OBMA", 'N', 12, 2},     {"R_DATA", 'D', 8, 0},   {"R_CZAS", 'C', 8, 0},
        {"ZAP", 'C', 1, 0},       {"WALUTA", 'C', 3, 0},   {"KOD13DISP", 'C', 13, 0},
        {"KOD13", 'C', 13, 0},    {"JEZYK", 'C', 2, 0},    {"X", 'C', 1, 0},
        {"DATA_P", 'D', 8, 0},    {"PARTIA", 'C', 6, 0},   {"ZAM_RD", 'C', 3, 0},
        {"ZAM_NRD", 'C', 8, 0},   {"ZAM_DATA", 'D', 8, 0}, {"WW", 'C', 2, 0},
        {"KIER", 'C', 3, 0},      {"NRKON", 'C', 10, 0},   {"NA_ILE", 'N', 14, 3},
        {"MAGS", 'C', 1, 0},      {"INDEKSS", 'C', 8, 0},  {"SPZ", 'C', 1, 0},
        {"ILOSC", 'N', 10, 3},    {"ZNAK", 'L', 1, 0},
    });
    // One value per field, in the order of the field list. DATA_P gets an empty Date, which the
    // blank-date key and the empty-date condition rely on. OBWN and OBMA add up to 100.00, and
    // ILOSC is 4 for the arithmetic conditions.
    ASSERT_TRUE(t->AppendRecord({
        Value("1"), Value("AB123"), Value("Mleko"), Value("S001"),
        Value(MakeDate(2024, 11, 5)), Value("GRUPA1"), Value("AT01"), Value(12.5),
        Value("K0001"), Value("1234567890"), Value(3.456), Value("   1"), Value("FV "),
        Value("00000012"), Value(MakeDate(2024, 11, 15)), Value("P"), Value("S"),
        Value("firma abc"), Value("O"), Value("Zaplata za fakture 1"), Value(100.25),
        Value(-0.25), Value(MakeDate(2024, 11, 16)), Value("12:30:00"), Value("T"),
        Value("EUR"), Value("5901234567890"), Value("5901234567890"), Value("PL"),
        Value("X"), Value(Date{}), Value("P00001"), Value("ZAM"), Value("00000007"),
        Value(MakeDate(2024, 10, 1)), Value("01"), Value("K01"), Value("201-01"),
        Value(2.5), Value("2"), Value("SUR001"), Value("G"), Value(4.0), Value(true),
    }).ok());
    // Raw pointer taken before the table is moved into the area. Tests use it to change fields and
    // move the record pointer. It stays usable while area 5 holds the table, which lasts until
    // CloseAll in TearDown.
    table = t.get();
    // The alias is the one a stored key uses to qualify ZAP as fa_nx->zap.
    ASSERT_TRUE(areas.Open(5, std::move(t), "fa_nx").ok());
    auto w = std::make_unique<MemoryTable>(
        std::vector<FieldInfo>{{"MAG", 'C', 1, 0}, {"INDEKS", 'C', 8, 0}});
    ASSERT_TRUE(w->AppendRecord({Value("1"), Value("AB123")}).ok());
    // Its record holds the same MAG and INDEKS as the main record, so the wyr-> comparisons in
    // Conditions come out true.
    ASSERT_TRUE(areas.Open(13, std::move(w), "WYR").ok());
    // Makes area 5 current, so unbound evaluation resolves plain names to its fields.
    ASSERT_TRUE(areas.Select(5).ok());
  }
  void TearDown() override {
    // Runs in the reverse order of SetUp: tables are closed first, then the rest of the run state
    // is reset.
    areas.CloseAll();
    ResetRunState();
  }

  // Compiles, binds to area 5 and evaluates; also checks that the unbound
  // and the general evaluation give the same text.
  std::string Key(const std::string& text) {
    Expression e;
    Status s = Expression::Compile(text, &e);
    EXPECT_TRUE(s.ok()) << text << ": " << s.message();
    // Returning a marker keeps an uncompiled expression from being evaluated, while the case still
    // fails on its expected text.
    if (!s.ok()) return "<error>";
    // The compiled expression must keep its source text exactly, spacing and case included.
    EXPECT_EQ(e.text(), text);
    std::string unbound;
    // Unbound evaluation looks names up through the current area each time.
    e.EvaluateText(unbound);
    // Bind resolves the names against area 5 once. The bound text must equal the unbound one, and
    // Evaluate().str() must equal both.
    EXPECT_TRUE(e.Bind(5).ok()) << text;
    std::string fast;
    e.EvaluateText(fast);
    EXPECT_EQ(fast, unbound) << text;
    EXPECT_EQ(e.Evaluate().str(), fast) << text;
    return fast;
  }

  // A reference to the process-wide work areas that Expression resolves names through. This is why
  // SetUp and TearDown close everything.
  WorkAreas& areas = WorkAreas::Global();
  MemoryTable* table = nullptr;
};

TEST_F(ExpressionTest, StoredKeyExpressions) {
  const std::string kDescDate = "\xCE\xD0\xCE\xCC\xCF\xCF\xCF\xCB";  // DESCEND("20241115")
  const std::string kDescKod = "\xCB\xC7\xD0\xCF\xCE\xCD\xCC\xCB\xCA\xC9\xC8\xC7\xD0";
  // Expected DESCEND result for the blank DATA_P. It is eight bytes, the length of a DTOS result.
  const std::string kDescBlankDate(8, '\xE0');
  // Worked examples: STR(cena2,7,2) of 12.5 gives "  12.50", and STR(RECNO(),6) on record 1 gives
  // "     1". In the kto+odb key, MAG "1" differs from "0", so IIF takes rd+"-"+nrd. Then
  // obwn+obma = 100.25-0.25 gives 100.00 right-aligned in 15 characters.
  struct Case {
    std::string text;
    std::string want;
  } cases[] = {
      {"mag+indeks", "1AB123   "},
      {"indeks+mag", "AB123   1"},
      {"nazwa", "Mleko     "},
      {"sur+mag+indeks", "S0011AB123   "},
      {"mag+sur+DTOS(data_pz)+STR(RECNO(),6)", "1S00120241105     1"},
      {"t_w_o_k+nazwa+mag+indeks", "GRUPA1  Mleko     1AB123   "},
      {"t_w_o_k+mag+indeks", "GRUPA1  1AB123   "},
      {"atest+mag+indeks", "AT011AB123   "},
      {"mag+STR(cena2,7,2)", "1  12.50"},
      {"odb", "K0001"},
      {"regon+STR(RECNO(),4)", "1234567890      1"},
      {"mag+indeks+STR(cena,10,2)+lp", "1AB123         3.46   1"},
      {"mag+indeks+lp", "1AB123      1"},
      {"mag+indeks+STR(RECNO(),4)", "1AB123      1"},
      {"rd+nrd+lp", "FV 00000012   1"},
      {"DTOS(data)+IIF(r_p=\"P\",\"A\",r_p)+s_z+rd+nrd+lp", "20241115ASFV 00000012   1"},
      {"DTOS(data)+mag+indeks", "202411151AB123   "},
      {"rd+nrd+mag+indeks+STR(RECNO(),6)", "FV 000000121AB123        1"},
      {"rd+nrd+STR(RECNO(),6)", "FV 00000012     1"},
      {"DTOS(data)+r_p+s_z+rd+nrd+STR(RECNO(),6)", "20241115PSFV 00000012     1"},
      {"UPPER(odbiorc1)+STR(RECNO(),5)", "FIRMA ABC     1"},
      {"kto+odb+IIF(mag<>\"0\",rd+\"-\"+nrd,SUBSTR(tresc,1,12))+STR(obwn+obma,15,2)+"
       "STR(RECNO(),6)",
       "OK0001FV -00000012         100.00     1"},
      {"DTOS(r_data)+r_czas+fa_nx->zap+STR(RECNO(),6)", "2024111612:30:00T     1"},
      {"DTOS(R_DATA) + R_CZAS + ZAP + STR(RECNO(),6)", "2024111612:30:00T     1"},
      {"rd", "FV "},
      {"nrkon", "201-01    "},
      {"waluta", "EUR"},
      {"waluta+DESCEND(DTOS(data))", "EUR" + kDescDate},
      {"DESCEND(DTOS(data))+waluta", kDescDate + "EUR"},
      {"DESCEND(DTOS(data))", kDescDate},
      {"mag", "1"},
      {"kod13disp", "5901234567890"},
      {"kod13", "5901234567890"},
      {"DESCEND(kod13+mag)", kDescKod + "\xCF"},
      {"DESCEND(kod13)+mag+indeks", kDescKod + "1AB123   "},
      {"DESCEND(kod13)", kDescKod},
      {"jezyk", "PL"},
      {"jezyk+mag+indeks", "PL1AB123   "},
      {"mag+indeks+x+DESCEND(DTOS(data_p))+STR(RECNO(),6)",
       "1AB123   X" + kDescBlankDate + "     1"},
      {"mag+indeks+partia", "1AB123   P00001"},
      {"odb+rd+nrd+DTOS(data)+lp", "K0001FV 0000001220241115   1"},
      {"odb+rd+nrd+lp", "K0001FV 00000012   1"},
      {"odb+rd+nrd+DTOS(data)", "K0001FV 0000001220241115"},
      {"odb+rd+nrd", "K0001FV 00000012"},
      {"ww+kier+odb+rd+nrd", "01K01K0001FV 00000012"},
      {"ww+odb+rd+nrd", "01K0001FV 00000012"},
      {"rd+nrd+odb+DTOS(data)", "FV 00000012K000120241115"},
      {"odb+zam_rd+zam_nrd+DTOS(zam_data)", "K0001ZAM0000000720241001"},
      {"DTOS(data)+rd+nrd", "20241115FV 00000012"},
      {"odb+mag+indeks", "K00011AB123   "},
      {"DTOS(data)+rd+spz", "20241115FV G"},
      {"rd+nrd", "FV 00000012"},
      {"DTOS(data)+r_p+s_z+rd+nrd", "20241115PSFV 00000012"},
      {"STR(na_ile,14,3)+mags+indekss", "         2.5002SUR001  "},
      {"mag+indeks+mags+indekss", "1AB123   2SUR001  "},
      {"mag+indeks+mags+indekss+lp", "1AB123   2SUR001     1"},
  };
  // Each key goes through the three paths in Key and then through CompileStored. Both must give
  // the same expected text.
  for (const auto& c : cases) {
    EXPECT_EQ(Key(c.text), c.want) << c.text;
    // Every key the program keeps in index files opens as a stored text.
    Expression stored;
    // CompileStored accepts every key here, because each uses only fields, RECNO and functions
    // whose result depends on their arguments.
    ASSERT_TRUE(Expression::CompileStored(c.text, &stored).ok()) << c.text;
    ASSERT_TRUE(stored.Bind(5).ok()) << c.text;
    std::string out;
    stored.EvaluateText(out);
    EXPECT_EQ(out, c.want) << c.text;
  }
}

// The IIF turns R_P "P" into "A" and passes every other letter through unchanged. DATA and S_Z
// stay fixed, giving the constant prefix and suffix.
TEST_F(ExpressionTest, KindOfDocumentLineSortsReceiptsAsA) {
  Expression e;
  ASSERT_TRUE(Expression::Compile("DTOS(data)+IIF(r_p=\"P\",\"A\",r_p)+s_z", &e).ok());
  ASSERT_TRUE(e.Bind(5).ok());
  std::string out;
  const struct {
    const char* r_p;
    const char* want;
  } cases[] = {{"P", "20241115AS"}, {"R", "20241115RS"}, {"M", "20241115MS"}, {"K", "20241115KS"}};
  for (const auto& c : cases) {
    // Changes the field in the current record. The bound expression reads the new value on its
    // next evaluation without rebinding.
    ASSERT_TRUE(table->Put(table->FieldIndex("R_P"), Value(c.r_p)).ok());
    // The buffer is reused across cases, so EvaluateText must replace its content rather than
    // append.
    e.EvaluateText(out);
    EXPECT_EQ(out, c.want);
  }
}

TEST_F(ExpressionTest, Conditions) {
  // M_RD is "FV" while the field RD is "FV ". With = they match because only the right side's
  // length is compared. == requires an exact match, so it is false. The empty M_PUSTY matches
  // anything under =.
  Variables::Global().DeclarePublic("M_RD", Value("FV"));
  Variables::Global().DeclarePublic("M_PUSTY", Value(""));
  const struct {
    const char* text;
    bool want;
  } cases[] = {
      {"mag=wyr->mag .AND. indeks = wyr->indeks", true},
      {"mag=wyr->mag .and. indeks == \"AB123\"", false},  // field is padded to 8
      {"mag=wyr->mag .and. indeks = \"AB123\"", true},
      {"rd=M_RD", true},
      {"rd==M_RD", false},
      {"rd=M_PUSTY", true},  // comparing with "" is always true
      {"rd != \"FV\"", false},
      {"rd # \"PZ\"", true},
      {"rd <> \"F\"", false},
      {"\"FV\" $ rd", true},
      {"TRIM(\"  \") $ rd", false},
      {"\"PZ \" $ \",FV ,PZ ,\"", true},
      {".NOT. r_p = \"R\"", true},
      {"!(r_p = \"P\") .OR. s_z = \"S\"", true},
      {"data > data_pz .AND. data_p < data", true},  // empty date is earliest
      {"data - data_pz = 10", true},
      {"data + 1 = CTOD(\"16.11.2024\")", true},
      {"ilosc * 2 + 1 >= 9 .AND. ilosc / 4 = 1", true},
      {"-ilosc < 0 .AND. ilosc % 3 = 1", true},
      {"EMPTY(data_p) .AND. !EMPTY(data)", true},
      {"znak .AND. .T. .AND. !.F.", true},
      {"LEN(TRIM(indeks)) = 5 .AND. LEN(indeks) == 8", true},
      {"IIF(ilosc > 3, .T., .F.)", true},
      {"YEAR(data) = 2024 .AND. MONTH(data) = 11 .AND. DAY(data) = 15", true},
      {"r_p >= \"P\" .AND. r_p <= \"P\" .AND. r_p > \"O\" .AND. r_p < \"Q\"", true},
  };
  for (const auto& c : cases) {
    Expression e;
    Status s = Expression::Compile(c.text, &e);
    ASSERT_TRUE(s.ok()) << c.text << ": " << s.message();
    // Each condition is checked unbound first, then bound, then through Evaluate().logical(). All
    // three must agree.
    EXPECT_EQ(e.EvaluateCondition(), c.want) << c.text << " (unbound)";
    ASSERT_TRUE(e.Bind(5).ok()) << c.text;
    EXPECT_EQ(e.EvaluateCondition(), c.want) << c.text;
    EXPECT_EQ(e.Evaluate().logical(), c.want) << c.text;
  }
}

// Expected results as worked in the table: a negative SUBSTR start counts from the end, so -2 in
// "ABC" picks B, and a start past the end gives "". An impossible date such as 31.02 gives a blank
// date shown as "  .  .    ". INT(-7.9) truncates to -7, and ROUND(2.45,1) is 2.5. STR(ilosc)
// without a width gives ten characters.
TEST_F(ExpressionTest, Functions) {
  const struct {
    const char* text;
    Value want;
  } cases[] = {
      {"SUBSTR(\"ABCDEF\",2,3)", Value("BCD")},
      {"SUBSTR(\"ABCDEF\",5)", Value("EF")},
      {"SUBSTR(\"ABC\",-2,1)", Value("B")},
      {"SUBSTR(\"ABC\",9,1)", Value("")},
      {"LEFT(\"ABC\",2)+RIGHT(\"ABC\",2)", Value("ABBC")},
      {"LOWER(\"AbC\")+UPPER('x')", Value("abcX")},
      {"\"[\"+TRIM(\" a \")+RTRIM(\" b \")+LTRIM(\" c \")+ALLTRIM(\" d \")+\"]\"",
       Value("[ a bc d]")},
      {"VAL(\"  12.5x\")", Value(12.5)},
      {"DTOC(CTOD(\"31.12.2024\"))", Value("31.12.2024")},
      {"DTOC(CTOD(\"31.02.2024\"))", Value("  .  .    ")},
      {"DTOS(0d20240229)", Value("20240229")},
      {"DTOS({^2024-02-29} + 1)", Value("20240301")},
      {"SPACE(3)+REPLICATE(\"ab\",2)", Value("   abab")},
      {"INT(-7.9)+ROUND(2.45,1)+ABS(-1)", Value(-7 + 2.5 + 1)},
      {"PADL(\"7\",3,\"0\")+PADR(\"ab\",3)+\"|\"+PADL(42,4)", Value("007ab |  42")},
      {"TRANSFORM(1234.5,\"@Z 99999.99\")", Value(" 1234.50")},
      {"STR(ilosc)+STR(2.5,5,1)", Value("         4  2.5")},
      {"NEWROUND(2.675,2)", Value(2.68)},
      {"P_MIES(\"24\\11\")+K_MIES_FK(\"12\\02\")", Value("01.11.202429.02.2012")},
      {"STR2(5)+STR3(5)", Value("05005")},
      {"DESCEND(5)", Value(-5.0)},
      {"RECNO()", Value(1)},
      {"MAX(1,2)+MIN(1,2)", Value(3)},
      {"AT(\"C\",\"ABC\")", Value(3)},
      {"M->x", Value("mem")},
  };
  // Declared after the table but before the loop, so M->x finds the variable when it is evaluated.
  Variables::Global().DeclarePublic("X", Value("mem"));
  for (const auto& c : cases) {
    Expression e;
    Status s = Expression::Compile(c.text, &e);
    ASSERT_TRUE(s.ok()) << c.text << ": " << s.message();
    // Evaluated without Bind, so field names go through the current area, area 5.
    Value v = e.Evaluate();
    // The kind is asserted first, so a value of the wrong kind stops the case before the values
    // are compared.
    ASSERT_EQ(v.kind(), c.want.kind()) << c.text;
    EXPECT_TRUE(ExactEquals(v, c.want)) << c.text << " gave " << (v.is_char() ? v.str() : "");
  }
  // X is a field of the current table, so it wins over the variable.
  EXPECT_EQ(Eval("x").str(), "X");
  // DATE() depends on the day, so only its kind is checked.
  EXPECT_EQ(Eval("DATE()").kind(), Kind::kDate);
}

// Compile reports the offset where parsing stopped and repeats it at the start of the message as
// "position N:". For example, "mag+" stops at 4, the end of the text. An unknown function or a
// wrong argument count is reported at 0, where the call begins. "STR(1,,2)" stops at 6, the empty
// argument.
TEST_F(ExpressionTest, ParseErrorsReportPosition) {
  const struct {
    const char* text;
    size_t pos;
  } cases[] = {
      {"", 0},
      {"mag+", 4},
      {"(mag+indeks", 11},
      {"\"abc", 0},
      {"mag indeks", 4},
      {"NIEZNANA(1)", 0},
      {"SUBSTR(mag)", 0},
      {"mag ? 1", 4},
      {"a->", 3},
      {".XOR.", 0},
      {"STR(1,,2)", 6},
      {"IIF(a,b", 7},
  };
  for (const auto& c : cases) {
    Expression e;
    // Preset to a value no case expects, so a Compile that leaves pos unwritten fails the check.
    size_t pos = 999;
    Status s = Expression::Compile(c.text, &e, &pos);
    EXPECT_FALSE(s.ok()) << c.text;
    EXPECT_EQ(pos, c.pos) << c.text << ": " << s.message();
    // rfind with start 0 matches only at the beginning, so this checks that the message starts
    // with the position prefix.
    EXPECT_EQ(s.message().rfind("position " + std::to_string(c.pos) + ":", 0), 0u) << s.message();
    // A failed Compile must leave the expression uncompiled.
    EXPECT_FALSE(e.compiled());
  }
}

TEST_F(ExpressionTest, DeepNestingIsAParseErrorNotAStackOverflow) {
  // Parentheses, unary minus, .NOT. and function calls each open a nesting level. 100000 of any
  // one kind must be refused with a message, not by running out of stack.
  for (const std::string& open : {std::string("("), std::string("-"), std::string(".NOT. "),
                                  std::string("UPPER(")}) {
    std::string text;
    for (int i = 0; i < 100000; ++i) text += open;
    text += "1";
    Expression e;
    Status s = Expression::Compile(text, &e);
    EXPECT_FALSE(s.ok()) << open;
    EXPECT_NE(s.message().find("nested too deeply"), std::string::npos) << s.message();
  }
  // Real expressions nest far less than the limit.
  std::string nested = "1";
  // Each wrapping adds one "+1", so 50 wrappings around 1 evaluate to 51.
  for (int i = 0; i < 50; ++i) nested = "(" + nested + "+1)";
  Expression e;
  ASSERT_TRUE(Expression::Compile(nested, &e).ok());
  EXPECT_EQ(e.Evaluate().num(), 51);
}

TEST_F(ExpressionTest, RuntimeFailures) {
  Expression e;
  // A name that is neither a field nor a variable compiles, but fails when evaluated.
  ASSERT_TRUE(Expression::Compile("nie_ma + mag", &e).ok());
  EXPECT_THROW(e.Evaluate(), RuntimeError);
  // Adding a number to the character field MAG is caught only at evaluation.
  ASSERT_TRUE(Expression::Compile("mag + 1", &e).ok());
  EXPECT_THROW(e.Evaluate(), RuntimeError);
  ASSERT_TRUE(Expression::Compile("brak->mag", &e).ok());
  // An unknown alias makes Bind fail. Evaluate still throws afterwards instead of reading
  // anything.
  EXPECT_FALSE(e.Bind(5).ok());
  EXPECT_THROW(e.Evaluate(), RuntimeError);
  ASSERT_TRUE(Expression::Compile("wyr->nie_ma", &e).ok());
  // A known alias with an unknown field also makes Bind fail.
  EXPECT_FALSE(e.Bind(5).ok());
}

TEST_F(ExpressionTest, EndOfFileReadsBlankFields) {
  Expression e;
  ASSERT_TRUE(Expression::Compile("mag+DTOS(data)+STR(ilosc,5,1)", &e).ok());
  ASSERT_TRUE(e.Bind(5).ok());
  // Skipping past the only record leaves the table at end of file.
  ASSERT_TRUE(table->Skip(1).ok());
  ASSERT_TRUE(table->Eof());
  std::string out;
  e.EvaluateText(out);
  // At end of file every field reads blank. MAG gives 1 space and DTOS of an empty date gives 8,
  // together 9 spaces. ILOSC reads as 0, which STR(...,5,1) shows as "  0.0".
  EXPECT_EQ(out, std::string(9, ' ') + "  0.0");
  // The blank logical ZNAK reads as false.
  EXPECT_EQ(Eval("EMPTY(data) .AND. !znak").logical(), true);
}

TEST_F(ExpressionTest, RegisteredRoutineCalledFromExpression) {
  // Registered as "Podwoj" but called as PODWOJ, so the name matches regardless of case. With
  // ILOSC = 4 the result is 4*2+1 = 9.
  RegisterRoutine("Podwoj", [](const std::vector<Value>& a) { return Value(a[0].num() * 2); });
  EXPECT_EQ(Eval("PODWOJ(ilosc) + 1").num(), 9);
  // Removes the routine so later tests cannot reach it.
  ClearRoutines();
}

// A text read from a data file never reaches a registered routine, not even
// one the program has registered, nor a function whose result changes by
// itself; the same text compiled as program text does.
TEST_F(ExpressionTest, StoredTextsRefuseRoutinesAndImpureFunctions) {
  // Counts real calls. The expectation of zero after the refused texts shows that CompileStored
  // refuses them without running anything, even a call inside an IIF branch that would never be
  // taken.
  int calls = 0;
  RegisterRoutine("TWORZ_TXT", [&calls](const std::vector<Value>&) {
    ++calls;
    return Value(true);
  });
  // Direct calls, calls nested in IIF or LEN, DATE(), TIME() and an unknown function all get the
  // same "not allowed" refusal.
  const char* refused[] = {
      "TWORZ_TXT(\"x\",\"/tmp/x\")",
      "mag+IIF(TWORZ_TXT(\"x\",\"y\"),\"A\",\"B\")",
      "DTOS(data)+IIF(.F.,STR(LEN(TWORZ_TXT(\"x\",\"y\"))),\"A\")",
      "DTOS(DATE())+mag",
      "TIME()+mag",
      "NIE_MA_TAKIEJ(mag)",
  };
  for (const char* text : refused) {
    Expression e;
    Status s = Expression::CompileStored(text, &e);
    EXPECT_FALSE(s.ok()) << text;
    EXPECT_FALSE(e.compiled()) << text;
    EXPECT_NE(s.message().find("not allowed"), std::string::npos) << text << ": " << s.message();
  }
  EXPECT_EQ(calls, 0);
  Expression program;
  // The same routine compiled as program text runs exactly once. Its true result makes IIF return
  // MAG, "1".
  ASSERT_TRUE(Expression::Compile("IIF(TWORZ_TXT(\"x\",\"y\"),mag,\"B\")", &program).ok());
  EXPECT_EQ(program.Evaluate().str(), "1");
  EXPECT_EQ(calls, 1);
  ClearRoutines();
}

// Functions that build texts from a count stop before building more than
// the stored limit; within it they give what program texts give. Counts far
// beyond an int (2e9, 1e20, negative) are clamped, never converted wildly.
TEST_F(ExpressionTest, StoredTextsAreBoundedBeforeTheyAreBuilt) {
  // Each text compiles, because the bound is checked while evaluating. Both Evaluate and
  // EvaluateText must throw. PADR(mag,257) and SPACE(200)+SPACE(200) fail while REPLICATE(mag,256)
  // fits, so results above 256 characters are refused, including totals built from smaller pieces.
  const char* too_long[] = {
      "SPACE(2000000000)",
      "mag+SPACE(99999999999999999999)",
      "REPLICATE(\"ab\",2000000000)",
      "REPLICATE(REPLICATE(\"x\",200),200)",
      "PADL(mag,3000000000)",
      "PADR(mag,257)",
      "STR(1,2000000000)",
      "STR(1,10,2000000000)",
      "SPACE(200)+SPACE(200)",
      "SPACE(VAL(\"2000000000\"))",
  };
  for (const char* text : too_long) {
    Expression e;
    ASSERT_TRUE(Expression::CompileStored(text, &e).ok()) << text;
    ASSERT_TRUE(e.Bind(5).ok()) << text;
    EXPECT_THROW(e.Evaluate(), RuntimeError) << text;
    std::string out;
    EXPECT_THROW(e.EvaluateText(out), RuntimeError) << text;
  }
  struct Case {
    const char* text;
    std::string want;
  } within[] = {
      {"SPACE(3)+mag", "   1"},
      {"SPACE(-99999999999999999999)+mag", "1"},
      {"REPLICATE(mag,256)", std::string(256, '1')},
      {"REPLICATE(mag,-2000000000)", ""},
      {"PADL(mag,4,\"0\")", "0001"},
      {"STR(12.5,6,1)", "  12.5"},
      {"SUBSTR(nazwa,1,2000000000)", "Mleko     "},
      {"LEFT(nazwa,99999999999999999999)", "Mleko     "},
  };
  for (const Case& c : within) {
    Expression e;
    ASSERT_TRUE(Expression::CompileStored(c.text, &e).ok()) << c.text;
    ASSERT_TRUE(e.Bind(5).ok()) << c.text;
    EXPECT_EQ(e.Evaluate().str(), c.want) << c.text;
  }
}

TEST_F(ExpressionTest, VariablesSeenAtEvaluationTime) {
  Expression e;
  ASSERT_TRUE(Expression::Compile("M_KOD + mag", &e).ok());
  // Bind succeeds before M_KOD exists, so a name that is not a field of area 5 is looked up as a
  // variable at each evaluation.
  ASSERT_TRUE(e.Bind(5).ok());
  Variables::Global().DeclarePublic("M_KOD", Value("A"));
  EXPECT_EQ(e.Evaluate().str(), "A1");
  // Changing the variable changes the next result without recompiling or rebinding.
  set_var("M_KOD", Value("B"));
  EXPECT_EQ(e.Evaluate().str(), "B1");
}

}  // namespace
}  // namespace serwis::runtime
