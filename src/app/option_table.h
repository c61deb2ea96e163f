// The option table: the 69 option keywords, their kinds and their numbers.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace miralux {

enum class OptionKind : uint8_t {
  Flag = 0,    // /KEY: a fixed action, no value
  Switch = 1,  // /KEY+ or /KEY- (or /KEY, the same as the plus form)
  Value = 2,   // /KEY=value or /KEY:value
};

// Option numbers: the position of each keyword in the table, 1 to 69.
enum OptionNumber : uint16_t {
  kOptV = 1, kOptV0, kOptR, kOptMM, kOptP, kOptM, kOptL, kOptC, kOptSV, kOptEX,
  kOptOG, kOptT, kOptD, kOptTT, kOptRD, kOptCT, kOptCF, kOptOD, kOptMT, kOptG0,
  kOptG1, kOptBW, kOptTP, kOptOP, kOptOI, kOptPE, kOptOR, kOptORX, kOptORC, kOptOSG,
  kOptOST, kOptCSI, kOptOV, kOptDC, kOptODM, kOptGS, kOptGSD, kOptOSP, kOptCGT, kOptOPD,
  kOptOPM, kOptOPX, kOptPCX, kOptGT, kOptGTP, kOptGC, kOptGCP, kOptSIL, kOptOPV, kOptM0,
  kOptVD, kOptENV, kOptOPP, kOptOPR, kOptRL, kOpt7B, kOpt8B, kOptXB, kOptPAR, kOptJ,
  kOptJJ, kOptJV, kOptJQ, kOptJEX, kOptJPA, kOptPZ, kOptJM, kOptJFF, kOptJCP,
  // Beyond the 69: DRCS in greys, pages in colour.
  kOptDG, kOptCO,
};

struct OptionEntry {
  std::string_view keyword;  // upper case, 1 to 3 characters
  OptionKind kind;
  // The option names a program to run, or what it is run with: it is taken
  // only from the command line and from option files of trusted places.
  bool names_program = false;
};

constexpr OptionKind kF = OptionKind::Flag;
constexpr OptionKind kS = OptionKind::Switch;
constexpr OptionKind kV = OptionKind::Value;
constexpr bool kRuns = true;  // names_program

// Searched in this order; entry i has option number i + 1.
constexpr std::array<OptionEntry, 71> kOptionTable = {{
    {"V", kS},   {"V0", kS},  {"R", kS},   {"MM", kS},  {"P", kV},    {"M", kV},
    {"L", kV},   {"C", kV},   {"SV", kV},  {"EX", kV},  {"OG", kS},   {"T", kS},
    {"D", kS},   {"TT", kV},  {"RD", kV},  {"CT", kV},  {"CF", kV},   {"OD", kS},
    {"MT", kV},  {"G0", kV},  {"G1", kV},  {"BW", kV},  {"TP", kS},   {"OP", kS},
    {"OI", kS},  {"PE", kV},  {"OR", kS},  {"ORX", kS}, {"ORC", kS},  {"OSG", kS},
    {"OST", kS}, {"CSI", kS}, {"OV", kS},  {"DC", kS},  {"ODM", kS},  {"GS", kS},
    {"GSD", kS}, {"OSP", kS}, {"CGT", kV}, {"OPD", kS}, {"OPM", kS},  {"OPX", kS},
    {"PCX", kS}, {"GT", kV},  {"GTP", kV}, {"GC", kS},  {"GCP", kS},  {"SIL", kS},
    {"OPV", kS}, {"M0", kV},  {"VD", kS},  {"ENV", kS}, {"OPP", kS},  {"OPR", kS},
    {"RL", kV},  {"7B", kF},  {"8B", kF},  {"XB", kF},  {"PAR", kV},  {"J", kS},
    {"JJ", kS},  {"JV", kS},  {"JQ", kV},  {"JEX", kV, kRuns}, {"JPA", kV, kRuns},  {"PZ", kS},
    {"JM", kS},  {"JFF", kS}, {"JCP", kV},
    {"DG", kS},  {"CO", kS},
}};

// The option number of a keyword (upper case), 0 when there is none.
uint16_t FindOption(std::string_view keyword);

}  // namespace miralux
