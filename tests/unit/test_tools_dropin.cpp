// kdz-dropin: a model of another size dropped in stands and reaches like our boxers in the game; paths that lead out,
// a player's own files, missing bones and models that do not load; our boxer put back.
#include <filesystem>
#include <fstream>
#include <iterator>
#include "base/settings.h"
#include "boxer/boxer_model.h"
#include "boxers_fixture.h"
#include "dropin.h"
#include "game_fixture.h"
#include "platform/mmd/mmd_fit.h"
#include "platform/mmd/mmd_write.h"
#include "platform/mmd/model_files.h"

namespace fs = std::filesystem;
using namespace boxers_test;

namespace {

// A file that cannot be opened gives an empty vector, not an error, so two absent files would
// compare equal; check that the file is there first where that matters.
std::vector<uint8_t> bytes_of(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Replaces whatever the file held. The temporary stream closes at the end of its statement, so the
// bytes can be read back as soon as this returns.
void put(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// Our red boxer grown 1.5 times (skeleton and skin), with a texture and a sphere map in a sub-folder.
PmxModel big_boxer() {
  PmxModel m = boxers::make_boxer_model(1, boxers::Proportions{});
  // Skin and skeleton must grow by the same factor, or the vertices would no longer sit around the
  // bones that move them.
  for (PmxVertex& v : m.vertices) v.position *= 1.5f;
  for (PmxBone& b : m.bones) b.position *= 1.5f;
  // The case and the backslash differ from the files SetUp writes, tex/skin.png and
  // tex/spa/shine.spa, so a plain path lookup on Linux would miss the first.
  m.textures = {"Tex\\Skin.png", "tex/spa/shine.spa"};
  m.materials[0].texture = 0;
  m.materials[1].sphere_texture = 1;
  m.materials[1].sphere_mode = 1;
  return m;
}

// A source folder with a model to drop in, and a working folder holding our pack's boxers.
class DropinTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    std::string tmpl = (fs::temp_directory_path() / "kdz-dropin-XXXXXX").string();
    // mkdtemp overwrites the trailing X's in the string's own buffer, so root may be taken from
    // tmpl only after this call.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root = tmpl;
    fs::create_directories(src());
    fs::create_directories(work() / "model");
    std::string error;
    ASSERT_TRUE(boxers::write_boxers((work() / "model").string(), error)) << error;
    put(src() / "tex" / "skin.png", "skin pixels");  // the model names it Tex\Skin.png
    put(src() / "tex" / "spa" / "shine.spa", "sphere pixels");
  }
  void TearDown() override {
    // With an error_code, remove_all reports a failure here instead of throwing out of TearDown.
    std::error_code ignored;
    fs::remove_all(root, ignored);
    GameTest::TearDown();
  }
  fs::path src() const { return root / "mine"; }
  fs::path work() const { return root / "run"; }
  fs::path model_path() const { return src() / "big.pmx"; }
  void write_model(const PmxModel& m) {
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(pmx_write(m, bytes, error)) << error;
    ASSERT_TRUE(mmd_write_file(model_path().c_str(), bytes, error)) << error;
  }
  // Runs the command inside the test's working folder and returns its exit code: 0 when done, 1
  // when refused, 2 for wrong usage. Both texts are cleared first, so a check sees the latest run
  // only.
  int drop(std::vector<std::string> args) {
    out.clear();
    err.clear();
    args.insert(args.begin(), {"--dir", work().string()});
    return dropin::run(args, out, err);
  }

  fs::path root;
  std::string out, err;  // the command's report and messages
};

}  // namespace

TEST_F(DropinTest, ABiggerModelStandsAndReachesLikeOurBoxersInTheGame) {
  write_model(big_boxer());
  // The model brings its own stance; the other fifteen states get ours.
  std::vector<uint8_t> own_stance;
  VmdMotion stance = boxers::make_motion(0, boxers::Proportions{});
  // The motion is otherwise our own stance, so this name is what tells the two apart once the
  // files have been dropped in.
  stance.model_name = "own stance";
  vmd_write(stance, own_stance);
  std::string error;
  // The name is the model's stem, big, followed by the state number 000, and the file lies beside
  // big.pmx.
  ASSERT_TRUE(mmd_write_file((src() / "big000_stance.vmd").c_str(), own_stance, error));

  dropin::DefaultFiles ours;
  ASSERT_TRUE(dropin::default_files("red", ours, error));
  ASSERT_EQ(drop({"both", model_path().string()}), 0) << err;
  // The head stands 1.5 times too high, and 1 / 1.5 = 0.6667.
  EXPECT_NE(out.find("scales it by 0.6667"), std::string::npos) << out;
  EXPECT_NE(out.find("every standard bone"), std::string::npos) << out;

  // The game loads the sides' files with the fit it asks the kit for; the kit fits them with the model runtime.
  settings.KEEP_MODEL_SIZE = 0;
  load_boxer_models();
  const std::vector<KitCall> fits = rec::calls_of("set_model_fit");
  // One fit height serves both sides, while each side has a load of its own.
  ASSERT_EQ(fits.size(), 1u);
  const float head_height = float(fits[0].args[0]);
  EXPECT_EQ(head_height, boxers::Proportions{}.head_y);
  const std::vector<KitCall> loads = rec::calls_of("load_model");
  ASSERT_EQ(loads.size(), 2u);
  for (int side = 1; side <= 2; ++side) {
    // Loads are recorded red first, so side 1 is entry 0; the recorded path is relative to the
    // working folder.
    const std::string path = (work() / loads[size_t(side - 1)].text).string();
    Posed b;
    PmxModel m;
    ASSERT_TRUE(pmx_read_file(path.c_str(), m, error)) << error;
    // Fitting changes m itself, from a head height of about 16.725 to 11.15, so it has to come
    // before load_model takes the skeleton.
    EXPECT_NEAR(mmd_fit_model(m, head_height), 1.0f / 1.5f, 1e-6f);
    ASSERT_TRUE(b.load_model(m, error)) << error;
    const std::vector<std::string> motions = mmd_find_motions(path);
    ASSERT_EQ(motions.size(), 16u);
    for (const std::string& p : motions) {
      VmdMotion v;
      ASSERT_TRUE(vmd_read_file(p.c_str(), v, error)) << error;
      // Motions are added in the order found, stance first, so that a state number can serve as
      // the index for pose_at below.
      b.add_motion(v);
    }
    EXPECT_EQ(b.motions[0].model_name, "own stance");
    EXPECT_EQ(bytes_of(motions[1]), ours.motions[1]);
    // As tall as ours: the head bone where our boxer's stands, at rest and in the stance.
    EXPECT_NEAR(mmd_head_height(m), 11.15f, 1e-3f);
    // This is a reference into the shared generated boxers, which keep their last pose; pose it
    // before reading a bone.
    Posed& standard = generated().side[side];
    ASSERT_EQ(generated().error, "");
    standard.pose_at(0, 0.0f);
    b.pose_at(0, 0.0f);
    EXPECT_LT(glm::length(b.bone("頭") - standard.bone("頭")), 0.01f);
    for (const boxers::BlowCheck& blow : boxers::blow_checks) {
      for (int frame : blow.frames) {
        // A negative frame marks an unused slot in the blow's list.
        if (frame < 0) continue;
        b.pose_at(size_t(blow.state), float(frame));
        const glm::vec3 glove =
            glm::vec3(placement(side) * glm::vec4(b.bone(boxers::bone_names[blow.glove_bone]), 1.0f));
        // Glove and target both go through the side's placement, so they are compared where the
        // boxer stands in the ring. The glove may be up to one unit off, against 0.01 for the
        // head.
        EXPECT_LT(glm::length(glove - glm::vec3(placement(side) * glm::vec4(blow.target, 1.0f))), 1.0f)
            << "side " << side << " punch " << blow.state << " frame " << frame;
      }
    }
    // The textures are where the game looks for them, beside the model as the model names them.
    for (const std::string& t : m.textures) {
      const std::string found = mmd_find_file_nocase((work() / "model").string(), t);
      // Without this stop, a texture missing from both folders would pass the next comparison as
      // two empty vectors.
      ASSERT_NE(found, "") << t;
      EXPECT_EQ(bytes_of(found), bytes_of(mmd_find_file_nocase(src().string(), t))) << t;
    }
  }
}

TEST_F(DropinTest, OurBoxersKeepTheirSizeAndTheSettingTurnsFittingOff) {
  for (int side = 1; side <= 2; ++side)
    EXPECT_EQ(mmd_fit_scale(boxers::make_boxer_model(side, boxers::Proportions{}), 11.15f), 1.0f);
  // A height of 0 means no fitting, so even the enlarged boxer keeps a scale of 1.
  EXPECT_EQ(mmd_fit_scale(big_boxer(), 0.0f), 1.0f);
  settings.KEEP_MODEL_SIZE = 1;
  load_boxer_models();
  ASSERT_EQ(rec::calls_of("set_model_fit").size(), 1u);
  // The setting does not skip the call: the kit is still told once, with a height of 0.
  EXPECT_EQ(rec::calls_of("set_model_fit")[0].args[0], 0.0);
}

TEST_F(DropinTest, PathsThatLeadOutAreRefusedAndNothingIsCopied) {
  const fs::path outside = root / "secret.png";
  put(outside, "not the model's");
  fs::create_symlink(outside, src() / "tex" / "link.png");
  struct Case { const char* texture; const char* message; };
  // The first two lead from mine up to root/secret.png, which exists, so they are refused for
  // where they lead and not for a missing file. The last stays inside by name, and only following
  // the link shows that it leaves.
  const Case cases[] = {{"..\\secret.png", "climbs out of the model's folder"},
                        {"tex/../../secret.png", "climbs out of the model's folder"},
                        {"/etc/hostname", "an absolute path"},
                        {"C:\\textures\\skin.png", "a drive letter"},
                        {"tex\\link.png", "a link that leads out"}};
  const std::vector<uint8_t> ours = bytes_of(work() / "model" / "player_red.pmx");
  for (const Case& c : cases) {
    PmxModel m = big_boxer();
    // The bad name comes after two good ones, so copying textures while still checking them would
    // leave a Tex folder behind.
    m.textures.push_back(c.texture);
    write_model(m);
    EXPECT_EQ(drop({"red", model_path().string()}), 1) << c.texture;
    EXPECT_NE(err.find(c.message), std::string::npos) << c.texture << ": " << err;
    EXPECT_NE(err.find("nothing was copied"), std::string::npos) << err;
    EXPECT_EQ(bytes_of(work() / "model" / "player_red.pmx"), ours) << c.texture;
    EXPECT_FALSE(fs::exists(work() / "model" / "Tex")) << c.texture;
  }
  // The working folder's model folder itself leading elsewhere.
  write_model(big_boxer());
  const fs::path elsewhere = root / "elsewhere";
  fs::create_directories(elsewhere);
  // The real pack is moved aside so that a link of the same name can take its place; anything
  // written through it would show up in elsewhere.
  fs::rename(work() / "model", root / "pack");
  fs::create_directory_symlink(elsewhere, work() / "model");
  EXPECT_EQ(drop({"red", model_path().string()}), 1);
  EXPECT_NE(err.find("outside the working folder"), std::string::npos) << err;
  EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST_F(DropinTest, APlayersOwnFilesAreReplacedOnlyWhenForced) {
  write_model(big_boxer());
  // These bytes differ from our pack's, which is what makes the files count as the player's. The
  // red files are left as ours.
  put(work() / "model" / "player_blue.pmx", "the player's own blue");
  put(work() / "model" / "player_blue004.vmd", "the player's own uppercut");
  EXPECT_EQ(drop({"both", model_path().string()}), 1);
  EXPECT_NE(err.find("model/player_blue.pmx"), std::string::npos) << err;
  EXPECT_NE(err.find("model/player_blue004.vmd"), std::string::npos) << err;
  EXPECT_EQ(err.find("model/player_red.pmx"), std::string::npos) << "ours may be replaced: " << err;
  // The text put there is 21 bytes long, so this size shows it survived.
  EXPECT_EQ(bytes_of(work() / "model" / "player_blue.pmx").size(), 21u);
  EXPECT_FALSE(fs::exists(work() / "model" / "Tex"));

  EXPECT_EQ(drop({"--force", "both", model_path().string()}), 0) << err;
  EXPECT_NE(out.find("model/player_blue.pmx <- "), std::string::npos) << out;
  EXPECT_NE(out.find("(replaces the player's)"), std::string::npos) << out;
  // The model is copied byte for byte at its own size; scaling waits until the game loads it.
  EXPECT_EQ(bytes_of(work() / "model" / "player_blue.pmx"), bytes_of(model_path()));

  // Putting our boxer back, and a second restore changes nothing.
  EXPECT_EQ(drop({"--restore", "blue"}), 0) << err;
  dropin::DefaultFiles ours;
  std::string error;
  ASSERT_TRUE(dropin::default_files("blue", ours, error));
  EXPECT_EQ(bytes_of(work() / "model" / "player_blue.pmx"), ours.model);
  // Index 4 is the state in the file name player_blue004.vmd, so restoring brings back the motions
  // as well as the model.
  EXPECT_EQ(bytes_of(work() / "model" / "player_blue004.vmd"), ours.motions[4]);
  EXPECT_EQ(drop({"--restore", "blue"}), 0) << err;
  EXPECT_EQ(out.find("(replaces"), std::string::npos) << out;
}

TEST_F(DropinTest, MissingBonesAreReportedWithTheirCostAndBrokenModelsRefused) {
  PmxModel m = big_boxer();
  for (PmxBone& b : m.bones)
    if (b.name == "左ひじ") b.name = "left elbow";
  write_model(m);
  ASSERT_EQ(drop({"red", model_path().string()}), 0) << err;
  EXPECT_NE(out.find("missing bone 左ひじ: the left arm does not bend: the jab and the hook"), std::string::npos)
      << out;
  // The right side's bones kept their names, so none of them may be listed.
  EXPECT_EQ(out.find("missing bone 右"), std::string::npos) << out;

  std::string error;
  // The file has the PMX signature but ends after two more bytes, so it fails in the reader.
  ASSERT_TRUE(mmd_write_file(model_path().c_str(), std::vector<uint8_t>{'P', 'M', 'X', ' ', 1, 2}, error));
  // --force rules out a refusal over files already in place, leaving the unreadable model as the
  // cause.
  EXPECT_EQ(drop({"--force", "red", model_path().string()}), 1);
  EXPECT_NE(err.find("does not load"), std::string::npos) << err;
  // A side without a model is a usage error, with its own exit code 2.
  EXPECT_EQ(drop({"red"}), 2);
  EXPECT_NE(err.find("usage"), std::string::npos);
}
