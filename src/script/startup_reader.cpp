/*
 * Reads the packed setup script at start-up into the Setup model. RunStartupReader makes a private
 * temporary folder, copies the data index into it, extracts the script through StartupExtractor,
 * which reads Setup.idx beside the program, and then fills the background look, the setup types'
 * texts, the general, finish and user-data flags, the destination and the component list.
 * Pictures, readme and licence are extracted on the way; a missing one only clears its Show flag
 * or leaves a Debug line. A script that fails to extract returns its extraction result; other
 * failures throw. ReadPackedScript reads the script separately in a folder it removes afterwards.
 */
#include "script/startup_reader.h"

#include "common/errors.h"
#include "common/files.h"
#include "common/ini_file.h"
#include "common/numbers.h"
#include "common/strings.h"
#include "common/system.h"
#include "common/unicode.h"
#include "package/archive.h"
#include "package/index.h"
#include "package/package_source.h"
#include "package/streams.h"
#include "script/folder_names.h"
#include "script/install_scope.h"

namespace zpk {

namespace {

// The one-byte key of the password's XOR; applying it twice gives the text back.
constexpr char kPasswordKey = static_cast<char>(0x96);

// The key is taken off the file's own bytes: an ANSI script's value goes
// back to its code page first, and the password is UTF-8 again after.
std::string Unscramble(const IniFile& script, std::string text) {
  // XOR works byte by byte, so it must see the bytes the file held: for an ANSI script the UTF-8
  // text goes back to code page 0 first, and the result returns to UTF-8 after. An empty password
  // stays empty.
  if (!script.IsUtf8()) text = Utf8ToCodePage(text, 0);
  for (char& c : text) c = static_cast<char>(c ^ kPasswordKey);
  return script.IsUtf8() ? text : CodePageToUtf8(text, 0);
}

// Each caption's keys are `key` plus Font, FontSize, FontColor and FontStyle in [Background];
// "lbl2" reads lbl2Font and so on. Only the size fallback differs between captions.
CaptionLook ReadCaption(const IniFile& ini, const std::string& key, int32_t defaultSize) {
  CaptionLook look;
  look.Text = ini.ReadString("Background", key, "");
  look.Font = ini.ReadString("Background", key + "Font", "Arial");
  look.FontSize = ini.ReadInteger("Background", key + "FontSize", defaultSize);
  look.FontColor = ini.ReadInteger("Background", key + "FontColor", 0);
  look.FontStyle = ini.ReadString("Background", key + "FontStyle", "0000");
  return look;
}

// Every start-up extraction goes through the package index beside the program.
class StartupExtractor {
 public:
  explicit StartupExtractor(const SetupState& state) : state_(state) {}
  // Only the result is kept; destName is taken inside the temporary folder.
  ExtractionResult Extract(const std::string& entry, const std::string& destName) const {
    return ExtractTo(entry, state_.TempFolder + destName).Result;
  }
  Extraction ExtractTo(const std::string& entry, const std::string& dest) const {
    // Every extraction shares the scratch file _zpk.tmp in the temporary folder.
    return ExtractPackedFile(state_.SourceFolder + "Setup.idx", state_.SourceFolder, entry,
                             state_.TempFolder + "_zpk.tmp", dest, false);
  }

 private:
  // A reference: TempFolder is read at each call, so it must be set before the first one, and the
  // extractor must not outlive the state.
  const SetupState& state_;
};

void ReadBackground(const IniFile& ini, BackgroundLook& look) {
  look.Caption = ini.ReadString("Background", "Caption", "");
  look.Color1 = ini.ReadInteger("Background", "Color1", 0x808000);
  look.Color2 = ini.ReadInteger("Background", "Color2", 0x808000);
  look.Color3 = ini.ReadInteger("Background", "Color3", 0x808000);
  look.Bill = ini.ReadString("Background", "Bill", "");
  look.Show = ini.ReadBool("Background", "Show", true);
  look.ShowCaption = ini.ReadBool("Background", "ShowCaption", true);
  look.Title = ReadCaption(ini, "lbl", 16);
  look.TitleShadowColor = ini.ReadInteger("Background", "lblShadowColor", static_cast<int32_t>(0x80000005u));
  look.Line2 = ReadCaption(ini, "lbl2", 10);
  look.Copyright = ReadCaption(ini, "lblCr", 10);
  look.Logo = ini.ReadString("Background", "logo", "");
}

// The folder the product's uninstall entry of this scope names (HKLM, which
// only administrators write; HKCU for one user's installs), when it is a
// full path that is there; empty otherwise. The entry is named by the
// product's name (where that can name a key).
std::string InstalledFolderOf(const std::string& appName, InstallScope scope, const StartupEnvironment& env) {
  std::string folder;
  // Empty is returned for a name of blanks only or none, a name with a backslash (which would name
  // a deeper key), no registry reader, or a failed read.
  if (appName.find_first_not_of(' ') == std::string::npos || appName.find('\\') != std::string::npos ||
      !env.ReadRegistry ||
      !env.ReadRegistry(UninstallEntriesRoot(scope), "software\\microsoft\\windows\\currentversion\\uninstall\\" + appName,
                        "InstallLocation", folder))
    return std::string();
  // In the form the destination page gives it, so that the two compare.
  std::string canonical;
  // A folder that is gone gives empty, so the destination falls back to the default.
  return CanonicalFolder(folder, canonical) && DirExists(canonical) ? canonical : std::string();
}

std::string ReadDefaultFolder(const IniFile& ini, InstallScope scope, const StartupEnvironment& env) {
  std::string folder = ScopedDefaultFolder(ini.ReadString("Files", "DefaultFolder", ""), scope, env.UserProgramFiles);
  // "**reg" in any case: the folder is read from the registry at DF_ROOT, DF_PATH, DF_VALUE; when
  // that fails, DF_ERSATZ, itself falling back to the current folder. Either result is then
  // expanded.
  if (LowerCaseAscii(folder) == "**reg") {
    const auto root = static_cast<uint32_t>(ini.ReadInteger("Files", "DF_ROOT", 0));
    const std::string fallback = ini.ReadString("Files", "DF_ERSATZ", env.CurrentDir);
    const std::string name = ini.ReadString("Files", "DF_VALUE", "");
    const std::string path = ini.ReadString("Files", "DF_PATH", "");
    std::string value;
    folder = (env.ReadRegistry && env.ReadRegistry(root, path, name, value)) ? value : fallback;
  }
  return ExpandStartupVariables(folder, env.System);
}

// A picture is optional: a name that would leave the temporary folder is
// refused, sub-folders inside it are created, and a failed extraction only
// leaves a line for the Debug memo.
void ExtractPicture(const StartupExtractor& extractor, SetupModel& model, const std::string& entry,
                    const std::string& name) {
  if (name.empty()) return;  // the destination would be the folder itself
  const std::string dest = PictureFile(model.State.TempFolder, name);
  // PictureFile gives empty for a name it refuses.
  if (dest.empty()) {
    model.DebugLines.push_back(entry + ": '" + name + "' lies outside the temporary folder; not extracted");
    return;
  }
  try {
    // A name such as "img\bill.bmp" needs the sub-folder img made first.
    ForceFolders(ExtractFilePath(dest));
    const Extraction got = extractor.ExtractTo(entry, dest);
    if (got.Result != kExtracted) model.DebugLines.push_back(entry + ": " + DescribeExtraction(got));
  } catch (const std::exception& e) {
    model.DebugLines.push_back(entry + ": " + e.what());
  }
}

void ReadComponents(const IniFile& ini, SetupState& state, std::vector<Component>& components) {
  components.clear();
  // The list's count falls back to 1 but ComponentCount to 0: without a Components key the page
  // has one component while ComponentCount stays 0. Both reads throw above kMaxComponents.
  const int32_t count = ReadComponentCount(ini, 1);
  state.ComponentCount = ReadComponentCount(ini, 0);
  for (int32_t i = 1; i <= count; ++i) {
    const std::string key = "C" + std::to_string(i);
    const std::string name = ini.ReadString("Files", key, "");
    // Tells a missing C<n> from an empty one; for a missing key, Desc, Size and Required are read
    // from the sections ERROR1a, ERROR1b and ERROR1 instead of the name.
    const bool known = ini.ValueExists("Files", key);
    components.push_back(
        {.Name = name,
         .Checked = false,
         .Description = ini.ReadString(known ? name : "ERROR1a", "Desc", "No Description available."),
         .Size = ComponentSize::FromText(ini.ReadString(known ? name : "ERROR1b", "Size", "0")),
         .Required = ini.ReadString(known ? name : "ERROR1", "Required", "0") == "1"});
    // Read from `name` even when C<n> is missing, so from the section with the empty name.
    const std::string groups = ini.ReadString(name, "Groups", "111");
    // The third flag is converted as a number: a short value is an error,
    // whose box names the key below the conversion's own text.
    int32_t third = 0;
    try {
      // Only the third character counts: "111" checks, "110" leaves unchecked, "112" gives 2 and
      // leaves unchecked, and "11" converts an empty text and throws.
      third = StrToInt(groups.size() >= 3 ? groups.substr(2, 1) : std::string());
    } catch (const EConvertError& e) {
      throw EConvertError(e.Message() + "\r\n[" + name + "] Groups is '" + groups + "': three digits 0 or 1");
    }
    if (third == 1) components.back().Checked = true;
  }
}

}  // namespace

int32_t ReadComponentCount(const IniFile& script, int32_t fallback) {
  const int32_t count = script.ReadInteger("Files", "Components", fallback);
  // Only an upper bound: a negative count makes the component loop run no times.
  if (count > kMaxComponents)
    throw Exception(
        Format("The setup script is damaged: [Files] Components is %d, more than %d", count, kMaxComponents));
  return count;
}

StartupEnvironment CurrentStartupEnvironment() {
  StartupEnvironment env;
  env.TempDir = GetTempDir();
  env.CurrentDir = GetCurrentDir();
  env.System = SystemPathValues();
  env.ReadRegistry = ReadRegistryString;
  env.UserProgramFiles = GetShellFolder(ShellFolder::UserProgramFiles);
  return env;
}

IniFile ReadPackedScript(const std::string& sourceFolder, const std::string& tempDir) {
  IniFile script;
  std::string folder;
  try {
    // Any exception, also from making the folder, leaves an empty script; a failed extraction
    // leaves it empty too.
    folder = MakeTempFolder(tempDir);
    const Extraction got = ExtractPackedFile(sourceFolder + "Setup.idx", sourceFolder, "setup.zpk",
                                             folder + "_zpk.tmp", folder + "Setup.zpk", false);
    if (got.Result == kExtracted) script = IniFile::FromFile(folder + "Setup.zpk");
  } catch (const std::exception&) {
    script = IniFile();
  }
  // Runs on both paths; the folder is empty only when MakeTempFolder threw.
  CloseKeptFile();
  if (!folder.empty()) RemoveTree(folder);
  return script;
}

std::string ScriptErrorMessage(int extractionResult) {
  // Result 3 gives "Error 09-3: ...".
  return "Error 09-" + std::to_string(extractionResult) +
         ": SETUP.ZYZ / SETUP.IDX corrupted. Please obtain a new copy of the installation package";
}

std::string MakeTempFolder(const std::string& tempDir) {
  const std::string folder = CreateWorkFolder(tempDir, kTempFolderPrefix);
  // An empty name means creation failed.
  if (folder.empty())
    throw ETempFolderError(Format("Setup cannot create its temporary folder in %s", tempDir.c_str()));
  // Older work folders of the same prefix are removed, never the new one.
  RemoveStaleWorkFolders(tempDir, kTempFolderPrefix, folder);
  return folder;
}

std::string PictureFile(const std::string& tempFolder, const std::string& name) {
  // A ':' would allow a drive or a stream, so any name with one is refused.
  if (name.empty() || name.find(':') != std::string::npos) return std::string();
  const auto separator = [](char c) { return c == '\\' || c == '/'; };
  // A leading separator would root the path and a trailing one would name a folder.
  if (separator(name.front()) || separator(name.back())) return std::string();
  size_t start = 0;
  // `<=` lets the last segment be checked too. A segment exactly ".." refuses the name, so
  // "a\..\b" is refused while "a..b" and "..a" pass; empty segments from "a\\b" pass.
  while (start <= name.size()) {
    size_t end = start;
    while (end < name.size() && !separator(name[end])) ++end;
    if (name.compare(start, end - start, "..") == 0) return std::string();
    start = end + 1;
  }
  // The temporary folder ends in "\", so the name follows it directly; every '/' becomes '\'.
  std::string path = tempFolder + name;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

int RunStartupReader(SetupModel& model, const StartupEnvironment& env) {
  // The wizard comes next: the package's volume is not kept open for
  // reading meanwhile (the files found right at the start stay held, so
  // that what was checked is what the run reads).
  struct VolumeClosed {
    // The destructor runs on every return and on an exception.
    ~VolumeClosed() { CloseKeptFile(); }
  } closed;
  SetupState& state = model.State;
  // Throws when the folder cannot be made.
  state.TempFolder = MakeTempFolder(env.TempDir);
  // A package without files to install may come without its data index.
  // The run reads its copy of the index from memory (PackageIndex::Adopt).
  if (PackageFileExists(state.SourceFolder + "Data.idx")) {
    std::string index = ReadPackageFile(state.SourceFolder + "Data.idx");
    WriteWholeFile(state.TempFolder + "Data.idx", index);
    PackageIndex::Adopt(state.TempFolder + "Data.idx", std::move(index));
  }

  const StartupExtractor extractor(state);
  const int script = extractor.Extract("setup.zpk", "Setup.zpk");
  // The model then holds only the temporary folder and the index.
  if (script != kExtracted) return script;

  const IniFile ini = IniFile::FromFile(state.TempFolder + "Setup.zpk");
  ReadBackground(ini, model.Look);
  ExtractPicture(extractor, model, "//BILLBOARD", model.Look.Bill);
  ExtractPicture(extractor, model, "//BACKLOGO", model.Look.Logo);

  SetupTypeTexts& types = model.Types;
  // "Typicial" is the key as the script writes it and also the fallback text.
  types.Typical = ini.ReadString("Setuptypes", "Typicial", "Typicial");
  types.TypicalDesc = ini.ReadString("Setuptypes", "TypicialDesc", "Recommended for most computers.");
  types.Minimal = ini.ReadString("Setuptypes", "Minimal", "Minimal");
  types.MinimalDesc = ini.ReadString("Setuptypes", "MinimalDesc",
                                     "To save disk space, none of the optional components will be installed.");

  state.AppName = ini.ReadString("General", "Appname", "");
  state.SetupPassword = Unscramble(ini, ini.ReadString("General", "Password", ""));

  state.ShowReadme = ini.ReadBool("General", "ShowReadme", false);
  if (state.ShowReadme) {
    // The result is ignored: the page is shown only when the file is in the fresh temporary folder
    // afterwards.
    extractor.Extract("//README", "Readme.txt");
    state.ShowReadme = FileExists(state.TempFolder + "Readme.txt");
  }
  state.ShowLicense = ini.ReadBool("General", "ShowLicense", false);
  if (state.ShowLicense) {
    extractor.Extract("//LICENSE", "License.txt");
    state.ShowLicense = FileExists(state.TempFolder + "License.txt");
  }
  state.ShowDestination = ini.ReadBool("General", "ShowDestination", true);

  state.ShowFinish = ini.ReadBool("Finish", "Show", true);
  state.AllowRestart = ini.ReadBool("Finish", "Restart", false);
  // The whole value is lower-cased before the start-up variables are expanded.
  state.ReadmeFile = ExpandStartupVariables(LowerCaseAscii(ini.ReadString("Finish", "ReadmeFile", "")), env.System);
  state.ProgramFile = ExpandStartupVariables(LowerCaseAscii(ini.ReadString("Finish", "ProgramFile", "")), env.System);

  state.ShowUserdata = ini.ReadBool("Userdata", "Show", false);
  state.AskName = ini.ReadBool("Userdata", "Name", false);
  state.AskCompany = ini.ReadBool("Userdata", "Company", false);
  state.AskSerial = ini.ReadBool("Userdata", "Serial", false);
  // An asked field is optional unless the script sets NameOpt=0 (likewise Company and Serial).
  state.NameOptional = ini.ReadBool("Userdata", "NameOpt", true);
  state.CompanyOptional = ini.ReadBool("Userdata", "CompanyOpt", true);
  state.SerialOptional = ini.ReadBool("Userdata", "SerialOpt", true);

  // The scope must be decided before this, since the default and installed folders depend on it.
  state.DefaultFolder = ReadDefaultFolder(ini, state.Scope, env);
  // An upgrade starts where the product is installed: its entry names the folder.
  state.InstalledFolder = InstalledFolderOf(state.AppName, state.Scope, env);
  state.DestFolder = state.InstalledFolder.empty() ? state.DefaultFolder : state.InstalledFolder;
  state.ShortFolderName = ini.ReadString("Files", "ShortFolderName", "");
  state.CustomSupported = ini.ReadBool("Files", "CustomSupported", false);

  // May throw for a bad Groups value or too many components.
  ReadComponents(ini, state, model.Components);

  state.StartMenuGroup = ini.ReadString("General", "DefaultStartMenu", "");
  // Falls back to the product's name.
  state.UninstallString = ini.ReadString("General", "UninstallString", state.AppName);
  // Here always kExtracted.
  return script;
}

}  // namespace zpk
