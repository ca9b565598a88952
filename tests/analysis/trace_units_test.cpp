// The unit rules every reader of samples and wavelengths shares.

#include <gtest/gtest.h>

#include "analysis/trace_units.h"

// Stored tenths or whole nanometres, snapped within 20 nm; a value exactly
// between two nominal wavelengths goes to the longer one.
TEST(EngineWavelength, SnapsToTheNearestAndTiesToTheLonger) {
  struct Case {
    unsigned stored;
    float nm;
  } cases[] = {
      {15500, 1550.0f}, {1550, 1550.0f}, {15512, 1550.0f}, {13830, 1383.0f}, {1383, 1383.0f}, {16250, 1625.0f},
      {1625, 1625.0f},  {13050, 1310.0f} /* between 1300 and 1310 */, {16375, 1650.0f} /* 1625 | 1650 */,
      {15900, 1590.0f} /* 35 nm from 1625: as stored */,
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(EngineWavelength(c.stored), c.nm) << c.stored;
}

// sample x factor / 10^6 dB with the stored factor read unsigned,
// 0 read as 1000: the same bits give the same level wherever they are read.
TEST(SampleLevelDb, FactorAsStoredUnsignedAndZeroAsThousand) {
  struct Case {
    uint16_t sample, factor;
    double db;
  } cases[] = {
      {1000, 0, 1.0},         {1000, 1000, 1.0},        {1000, 1470, 1.47},   {30000, 2000, 60.0},
      {65535, 1000, 65.535},  {1000, 0xFC18, 64.536}, {1000, 40000, 40.0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(SampleLevelDb(c.sample, c.factor), c.db) << c.sample << " " << c.factor;
  // Any integer type holding the stored bits reads the same.
  EXPECT_EQ(SampleLevelDb(1000, static_cast<uint16_t>(static_cast<int16_t>(-1000))), 64.536);
}
