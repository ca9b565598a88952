#pragma once
// How the document's Analysis settings command reaches its dialog, which
// lives in the shell: the shell installs an implementation in
// g_pAnalysisSettings; the document only knows this seam.

class COtdrDoc;

class AnalysisSettingsPrompt {
public:
  virtual ~AnalysisSettingsPrompt() = default;
  // Shows a fresh analysis dialog for doc; on Apply stores the engine's
  // parameters. True when they were stored.
  virtual bool AskAnalysisSettings(COtdrDoc& doc) = 0;
};

// Null while no shell is up: the command then does nothing.
inline AnalysisSettingsPrompt* g_pAnalysisSettings = nullptr;
