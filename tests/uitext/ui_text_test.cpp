/*
 * Checks the program's table of user-interface texts across its two language columns. Each fixture
 * test first loads the table with InitLanguageStrings and selects column 0, then reads the live
 * texts through g_uiText. Where column 1 is tested, a snapshot of column 0 is taken first and the
 * two are compared after SelectLanguage(1). The English column is matched letter for letter
 * against a literal copy. The Chinese column is checked only for shape: each text must be replaced
 * except a listed few, empty entries must stay empty, and line breaks and the end characters that
 * the export layout relies on must be kept. Switching back, or asking for a column that does not
 * exist, must leave column 0's texts as they were.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>

#include "uitext/ui_text.h"
#include "uitext/ui_text_ids.h"

// Runs outside the fixture, so it does its own loading and selection in the same order SetUp uses.
// Only the kTextTrace entry is compared, so this test covers column 2 for that single text.
TEST(UiText, SelectLanguageRejectsOtherColumns) {
  InitLanguageStrings();
  SelectLanguage(0);
  // Held as its own std::string, so the value read before the second SelectLanguage call is what
  // gets compared, whatever the entry holds afterwards.
  std::string before = g_uiText[kTextTrace];
  // Column 2 lies past the two language columns that the other tests use, and the active text must
  // come out unchanged.
  SelectLanguage(2);
  EXPECT_EQ(g_uiText[kTextTrace], before);
}

namespace {

// Each test starts from a freshly loaded table with column 0 active, so any snapshot taken at the
// top of a test body is the English text.
class UiTextTable : public ::testing::Test {
 protected:
  void SetUp() override {
    InitLanguageStrings();
    SelectLanguage(0);
  }

  // Copies every live text into a local array, so a later SelectLanguage call that changes
  // g_uiText cannot alter the baseline being compared against.
  static std::array<std::string, kUiTextCount> Snapshot() {
    std::array<std::string, kUiTextCount> copy;
    for (int i = 0; i < kUiTextCount; ++i) copy[i] = g_uiText[i];
    return copy;
  }

  // The texts that read the same in both languages.
  const std::set<int> shared_ = {18, 27, 42, 67, 215, 285};
};

// Every English text as the program must show it, blanks, line breaks and
// misspellings included: the padded labels line up the columns of the text
// export and the preview pane, and the texts that end in "[" or "/" get a
// unit and a bracket appended. Entries 203 to 210 are empty.
const char* const kEnglish[kUiTextCount] = {
    "Delete the Event ?",  // 0
    "Can't find file !",  // 1
    "User modify",  // 2
    "User add",  // 3
    "Event Number:   ",  // 4
    "Waveleng:           ",  // 5
    "PulseWidth:         ",  // 6
    "Range:                  ",  // 7
    "Measure Date(m/d/y): ",  // 8
    "CRC in file wrong!\nContinue please click 'Yes',or Cancel please click 'No'",  // 9
    "Format of file wrong!",  // 10
    "Format of file wrong!",  // 11
    "Format of file wrong!",  // 12
    "File too large !",  // 13
    "Non-Zero Dispersion Shifted Singlemode Fiber",  // 14
    "Multi-Mode Fiber",  // 15
    "Conventional Singlemode Fiber",  // 16
    "Dispersion Shifted Fiber",  // 17
    " ",  // 18
    " Files, Now Receiving No. ",  // 19
    "Total ",  // 20
    "Files, Have Been Recieved!",  // 21
    "There's No File In OTDR!",  // 22
    "Connecting Port......",  // 23
    "Can't Read Data,Ensure the OTDR is Connected.",  // 24
    "Can't Open Port,Ensure the Port is Free!",  // 25
    "Select Directory",  // 26
    "Lumavane V3.2",  // 27
    "Type of file wrong !",  // 28
    "NonRefl.",  // 29
    "Refl.",  // 30
    "End",  // 31
    "Start ",  // 32
    "Modify Event",  // 33
    "Add Event",  // 34
    "Measure Date:",  // 35
    "Dist.End",  // 36
    "Dist.Prev.",  // 37
    "NonRefl.",  // 38
    "Refl.",  // 39
    "End",  // 40
    "Start",  // 41
    "Lumavane",  // 42
    "Fiber Type",  // 43
    "Term.Location",  // 44
    "Orig.Location",  // 45
    "Fiber ID",  // 46
    "Cable ID",  // 47
    "Already exist a Event over here!",  // 48
    "Date points morn than 64000 !",  // 49
    "Already exists End !",  // 50
    "Already exists Start !",  // 51
    "Event number more than ",  // 52
    "CRC in file wrong !",  // 53
    "Version of file wrong !",  // 54
    "Not Bellcore File !",  // 55
    "Read file failed !",  // 56
    "Refl at B:",  // 57
    "Ins.Loss at B:",  // 58
    "Ins.Loss at A:",  // 59
    "Refl. at A:",  // 60
    "2pt. Loss:",  // 61
    "2pt. Attn.:",  // 62
    "LSA Attn.:",  // 63
    "Cum.Loss to A",  // 64
    "Cum.Loss to B",  // 65
    "2pt. ORL:",  // 66
    "Unlimited",  // 67
    "Event Number:",  // 68
    "Total Length:",  // 69
    "Total Loss:",  // 70
    "Total Attn.:",  // 71
    "Comment",  // 72
    "No.",  // 73
    "Type",  // 74
    "Location",  // 75
    "Refl.",  // 76
    "Ins.Loss",  // 77
    "Attn.",  // 78
    "Cum.Loss",  // 79
    "Trace",  // 80
    "Event Table",  // 81
    "Parameters",  // 82
    "Marker Information",  // 83
    "Total Fiber Information",  // 84
    "A-B:",  // 85
    "Range : ",  // 86
    "Test Date",  // 87
    "Operator",  // 88
    "PulseWidth : ",  // 89
    "Wavelength : ",  // 90
    "IOR : ",  // 91
    "Scatter Coef. : ",  // 92
    "Average Time : ",  // 93
    "Refl. Threshold : ",  // 94
    "NRefl.Threshold : ",  // 95
    "End Threshold : ",  // 96
    "Labels",  // 97
    "Comments",  // 98
    "Cable ID",  // 99
    "Fiber ID",  // 100
    "Fiber Type",  // 101
    "Orig.Location",  // 102
    "Term.Location",  // 103
    "Operator",  // 104
    "OK",  // 105
    "Cancel",  // 106
    "Trace Information",  // 107
    "Labels",  // 108
    "Comments",  // 109
    "Cable ID",  // 110
    "Fiber ID",  // 111
    "Fiber Type",  // 112
    "Orig.Location",  // 113
    "Term.Location",  // 114
    "Operator",  // 115
    "Trace Information",  // 116
    "Trace Info",  // 117
    "Meas.Info",  // 118
    "Event Table",  // 119
    "Trace Data",  // 120
    "Space",  // 121
    "Comma",  // 122
    "TAB",  // 123
    "Separator",  // 124
    "Export Options",  // 125
    "Port",  // 126
    "RS232",  // 127
    "BaudRate",  // 128
    "DataBit",  // 129
    "Parity",  // 130
    "StopBit",  // 131
    "Communications Settings",  // 132
    "Show Grid",  // 133
    "Dotted Trace",  // 134
    "Show Event Bar",  // 135
    "View Preferences",  // 136
    "Event Type",  // 137
    "Location",  // 138
    "Reflectance",  // 139
    "Attenuation",  // 140
    "Ins. Loss",  // 141
    "Cum. Loss",  // 142
    "Modify Event",  // 143
    "Add Event",  // 144
    "Trace",  // 145
    "Show Grid",  // 146
    "Show Marker",  // 147
    "Parameters",  // 148
    "Event Table",  // 149
    "Trace Information",  // 150
    "Print Options",  // 151
    "Upload Trace File",  // 152
    "About M41ZT OTDR Trace Viewer",  // 153
    "\nOTDR Corvanta Output Data\n\n",  // 154
    "[Base Information]\n",  // 155
    "Measure Date   = ",  // 156
    "CableID        = ",  // 157
    "FiberID        = ",  // 158
    "FiberType      = ",  // 159
    "Orig. Location = ",  // 160
    "Term. Location = ",  // 161
    "Operator       = ",  // 162
    "[Parameters]\n",  // 163
    "Auto               ",  // 164
    "Range            = ",  // 165
    "PulseWidth       = ",  // 166
    "WaveLength       = ",  // 167
    "IOR              = ",  // 168
    "Scatter Coef.    = ",  // 169
    "Avg. Time        = ",  // 170
    "End Threshold    = ",  // 171
    "NRelf. Threshold = ",  // 172
    "Relf. Threshold  = ",  // 173
    "[Event Table]\n",  // 174
    "    No. ",  // 175
    "Type  ",  // 176
    "Loc.[",  // 177
    "Reflect[dB]   ",  // 178
    "Ins.Loss[dB]  ",  // 179
    "Attn.[dB/",  // 180
    "Cum.Loss[dB]\n",  // 181
    "Start ",  // 182
    "End   ",  // 183
    "Relf. ",  // 184
    "NRelf.",  // 185
    "[TraceData]\n",  // 186
    "Files more than ",  // 187
    "Batch Edit",  // 188
    "Folder",  // 189
    "Files in Folder",  // 190
    "Files to Edit",  // 191
    "Add >>",  // 192
    "Insert >>",  // 193
    "Add All >>",  // 194
    "<< Remove",  // 195
    "<< Remove All",  // 196
    "Starting Fiber Number",  // 197
    "Select to Change",  // 198
    "Clear All Text",  // 199
    "Select Files",  // 200
    "   Continue ?   ",  // 201
    "Format Error",  // 202
    "",  // 203
    "",  // 204
    "",  // 205
    "",  // 206
    "",  // 207
    "",  // 208
    "",  // 209
    "",  // 210
    "Samp. Dist:",  // 211
    "Warning! Select new version please!",  // 212
    "Markers A/B",  // 213
    "Marker ",  // 214
    "A-B: ",  // 215
    "2pt. Loss: ",  // 216
    "2pt. Attenuation: ",  // 217
    "LSA-Attenuation: ",  // 218
    "Position: ",  // 219
    "Ins. Loss at #",  // 220
    "Reflectance at #",  // 221
    "Cum.Loss to ",  // 222
    "Length Unit",  // 223
    "Meters",  // 224
    "Feet",  // 225
    "Miles",  // 226
    "Length Units",  // 227
    "Remove Trace",  // 228
    "ReSelect",  // 229
    "Loss Prev.",  // 230
    "File",  // 231
    "Device : ",  // 232
    "Trace",  // 233
    "Show Grid",  // 234
    "Show Marker",  // 235
    "Event Table",  // 236
    "Trace Information",  // 237
    "Marker Info",  // 238
    "Fiber Info",  // 239
    "Normal",  // 240
    "Visable Trace",  // 241
    "Multi Trace",  // 242
    "Num/Page",  // 243
    "Event Option",  // 244
    "Current Tab",  // 245
    "All Visble Tab",  // 246
    "Batch Print Option",  // 247
    "Device",  // 248
    "Logo",  // 249
    "2pt. ORL:",  // 250
    "Total ORL:",  // 251
    "Export Report",  // 252
    "Trace List",  // 253
    "Report Type",  // 254
    "Cable No:",  // 255
    "Correlation % :",  // 256
    "Add Files",  // 257
    "Clear List",  // 258
    "Trace Reanalysis ",  // 259
    "Acquisition Fiber Settings",  // 260
    "WaveLength",  // 261
    "IOR",  // 262
    "Scat. Coef(dB)",  // 263
    "Analysis Parameters",  // 264
    "Non-Reflection Threshold",  // 265
    "Reflection Threshold",  // 266
    "End Threshold",  // 267
    "Apply",  // 268
    "Default",  // 269
    "Port",  // 270
    "Measure Mode",  // 271
    "Wave Length",  // 272
    "Range",  // 273
    "Width",  // 274
    "Length",  // 275
    "Trace Status",  // 276
    "OTDRCard NO.",  // 277
    "MFMCard No.",  // 278
    "PCBCard Ver",  // 279
    "Wave Length Num",  // 280
    "Range [km]",  // 281
    "Width Plus",  // 282
    "Wave Length [nm]",  // 283
    "Meas Time [s]",  // 284
    "CumMode",  // 285
    "Online Mode",  // 286
    "Measurement Setting",  // 287
    "Measurement Parameters",  // 288
    "Measurement Mode",  // 289
    "Normal Mode",  // 290
    "Average Mode",  // 291
    "Real Time",  // 292
    "Setup",  // 293
    "Show",  // 294
    "Start",  // 295
    "Stop",  // 296
    "Device",  // 297
    "Acquisition Fiber Setup",  // 298
    "IOR",  // 299
    "Analyse Parameters",  // 300
    "NRelf. Threshold",  // 301
    "Relf. Threshold",  // 302
    "End Threshold",  // 303
    "Scat. Coef (dB)",  // 304
    "Idle",  // 305
    "Working...",  // 306
    "Set Trace mode failed!",  // 307
    "Set trace parameter failed!",  // 308
    "Please start server first or select device!",  // 309
    "Create file or directory failed!",  // 310
    "Start Listen failed!",  // 311
    "Server Start Failed!",  // 312
    "Server Stop Failed!",  // 313
    "There is no Client Device!",  // 314
    "RemoteControl",  // 315
    "The IOR must between 1.00000 and 1.99999!",  // 316
    "The ScatCoef must between -70.0 and -10.0!",  // 317
    "The Reflection Threshold Value must between -65.000 and -10.000!",  // 318
    "The Non-Reflection Threshold must between 0.000 and 5.000, and The value is not equal 0!",  // 319
    "The End Threshold must between 0.000 and 30.000, and The value is not equal 0!",  // 320
    "Close",  // 321
    "Signature :",  // 322
    "Pass/Fail...",  // 323
    "Wavelength",  // 324
    "All select",  // 325
    "Splice Loss",  // 326
    "Connector Loss",  // 327
    "Relf",  // 328
    "Atte.",  // 329
    "Link loss",  // 330
    "Link ORL",  // 331
    "Pass",  // 332
    "Fail",  // 333
    "%d of them could not be stored in the folder.",  // 334
    "Only the first 80 cells can be printed in one Multi Trace job.",  // 335
};

// Compares the whole active table with kEnglish index by index, so any changed blank, line break
// or spelling in the program's table fails here and names the entry.
TEST_F(UiTextTable, EnglishColumnKeepsTextsExactly) {
  // The bound is kUiTextCount, the same constant that sizes kEnglish, so both arrays are walked
  // over exactly the same range.
  for (int i = 0; i < kUiTextCount; ++i) {
    // A text added to the table without its copy here is named, not a crash.
    ASSERT_NE(kEnglish[i], nullptr) << "entry " << i << " has no English copy in this test";
    // EXPECT rather than ASSERT, so one run reports every differing entry instead of stopping at
    // the first.
    EXPECT_EQ(g_uiText[i], kEnglish[i]) << "entry " << i;
  }
  // The never-assigned entries are empty in the Chinese column as well.
  for (int i : {203, 204, 205, 206, 207, 208, 209, 210}) {
    // g_uiTextPairs holds two strings per text, with the second language at the odd slot. Entry
    // 203 is read at index 407 and entry 210 at index 421.
    EXPECT_TRUE(g_uiTextPairs[2 * i + 1].empty()) << "entry " << i;
  }
}

// Sorts each entry into one of three cases by its English text: empty texts stay empty, the listed
// shared texts stay identical, and every other text must become a different, non-empty string.
TEST_F(UiTextTable, ChineseColumnReplacesEveryTranslatableText) {
  const auto english = Snapshot();
  // Switched only after the snapshot, so english still holds column 0.
  SelectLanguage(1);
  for (int i = 0; i < kUiTextCount; ++i) {
    // The emptiness test is taken from the English copy, so entries 203 to 210 fall into this case
    // without being listed.
    if (english[i].empty()) {
      EXPECT_TRUE(g_uiText[i].empty()) << "entry " << i;
    } else if (shared_.count(i)) {
      // For example, entry 27, the product name with its version, must read the same after the
      // switch.
      EXPECT_EQ(g_uiText[i], english[i]) << "entry " << i;
    } else {
      // A blank translation fails here even though it would also differ from the English text.
      EXPECT_FALSE(g_uiText[i].empty()) << "entry " << i;
      EXPECT_NE(g_uiText[i], english[i]) << "entry " << i;
    }
  }
}

// The Chinese column must match the English layout even though its wording differs: the same
// number of line breaks in every entry, the same last character in the padded and bracket-ending
// labels, and a blank at each end of two joined fragments.
TEST_F(UiTextTable, ChineseColumnKeepsLayoutEndingsAndLineBreaks) {
  const auto english = Snapshot();
  SelectLanguage(1);
  for (int i = 0; i < kUiTextCount; ++i) {
    // Counts newline characters in both versions. Entry 9 has one, so its translation needs
    // exactly one, and entry 154 has three.
    EXPECT_EQ(std::count(g_uiText[i].begin(), g_uiText[i].end(), '\n'),
              std::count(english[i].begin(), english[i].end(), '\n'))
        << "entry " << i;
  }
  // Padded column labels and the labels that a unit and "]" complete.
  for (int first_last[][2] = {{4, 8}, {156, 173}, {175, 184}}; auto [first, last] : first_last) {
    // Each range is inclusive. The first covers the preview-pane labels 4 to 8, and the others
    // cover the export's padded labels and the table header and event-type cells.
    for (int i = first; i <= last; ++i) {
      // ASSERT stops the test before back() would be called on an empty string.
      ASSERT_FALSE(g_uiText[i].empty()) << "entry " << i;
      // Entry 177 ends in "[" and entry 180 in "/", so the translations must end the same way for
      // the appended unit and bracket to complete them. The padded labels must keep their closing
      // blank or "= ".
      EXPECT_EQ(g_uiText[i].back(), english[i].back()) << "entry " << i;
    }
  }
  // Both English texts open and close with a blank. The translation must keep a blank at each end
  // so the text placed on either side stays separated.
  for (int i : {19, 201}) {
    EXPECT_EQ(g_uiText[i].front(), ' ') << "entry " << i;
    EXPECT_EQ(g_uiText[i].back(), ' ') << "entry " << i;
  }
}

// A round trip through column 1 must leave every entry exactly as the snapshot, including padding
// and empty entries.
TEST_F(UiTextTable, SwitchingBackRestoresEnglishExactly) {
  const auto english = Snapshot();
  SelectLanguage(1);
  // Reselecting column 0 must restore the English texts after column 1 has been active.
  SelectLanguage(0);
  for (int i = 0; i < kUiTextCount; ++i) EXPECT_EQ(g_uiText[i], english[i]) << "entry " << i;
  // A fixed literal, independent of the snapshot, so this line would still fail if column 0 itself
  // came out wrong both before and after the switch.
  EXPECT_EQ(g_uiText[kTextTrace], "Trace");
}

}  // namespace
