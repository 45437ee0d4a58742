#include "save/save_dump.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "save/save_codec.h"
#include "save_samples.h"

TEST(save_dump, prints_kinds_shared_records_and_exact_values) {
    const std::string json = save::dump_save_json(*save_samples::rich_game());
    EXPECT_EQ(
        json.rfind("{\n  \"$kind\": \"GameSave\",\n  \"first_start\": true,\n  \"money\": 2147483647,\n", 0),
        0u);
    // Split in two by the formatter: kept out of the list, where two literals
    // in a row read as a missing comma.
    const char* base_pos =
        "\"base_pos\": {\n          \"$kind\": \"TRS\",\n          \"$id\": 1,\n          \"xp\": 1.5,\n"
        "          \"yp\": -2.5,\n          \"zp\": 1e+10,";
    const char* expected[] = {
        "\"player_health\": 0.1,",
        "\"energy\": -0,",
        "\"energy\": 1e-07,",
        "\"energy\": 3.4028235e+38,",
        "\"energy\": 100,",
        base_pos,
        "\"energy\": 66.66666,",
        "\"name\": \"Base \\\"Alpha\\\"\\n\\tline\\\\two \\u0001\",",
        "\"raw_material_type\": \"phosphorus\",",
        "\"$kind\": \"CustomAction\",\n          \"action_type\": \"infinity_space\",",
        "\"ship_inventory\": {\"$ref\": 3},",
        "\"ship_name\": null,",
        "\"inventory\": []\n",
        "\"talked_npcs\": [\n    \"npc_1\",\n    null,\n    \"\xC3\xBC\"\n  ],",
    };
    for (const char* e : expected) EXPECT_NE(json.find(e), std::string::npos) << e;
    // Each shared record gets its id once; unshared ones get none.
    EXPECT_EQ(json.find("\"$id\": 5"), std::string::npos);
    EXPECT_NE(json.find("\"$id\": 4"), std::string::npos);
}

TEST(save_dump, command_exit_codes) {
    const std::string dir = ::testing::TempDir();
    const std::string good = dir + "/dump_good.sav";
    const std::string bad = dir + "/dump_bad.sav";
    {
        auto bytes = save::write_save(*save_samples::new_game());
        std::ofstream(good, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        bytes.resize(bytes.size() / 2);
        std::ofstream(bad, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    std::ostringstream out, err;
    EXPECT_EQ(save::dump_save_command(good, out, err), 0);
    EXPECT_EQ(out.str(), save::dump_save_json(*save_samples::new_game()));
    EXPECT_TRUE(err.str().empty());

    std::ostringstream out2, err2;
    EXPECT_EQ(save::dump_save_command(bad, out2, err2), 2);
    EXPECT_TRUE(out2.str().empty());
    EXPECT_EQ(err2.str().rfind(bad + ": byte ", 0), 0u) << err2.str();

    std::ostringstream out3, err3;
    EXPECT_EQ(save::dump_save_command(dir + "/no_such.sav", out3, err3), 2);
    EXPECT_NE(err3.str().find("no such file"), std::string::npos);

#ifndef __EMSCRIPTEN__  // the browser build's file systems have no FIFOs
    // A FIFO in the file's place is refused at once rather than waited on.
    const std::string fifo = dir + "/dump_fifo.sav";
    std::remove(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::ostringstream out4, err4;
    EXPECT_EQ(save::dump_save_command(fifo, out4, err4), 2);
    EXPECT_NE(err4.str().find("not a regular file"), std::string::npos) << err4.str();
    std::remove(fifo.c_str());
#endif

    // Output that cannot be written is a failure, not a silent success.
    std::ostringstream closed, err5;
    closed.setstate(std::ios::badbit);
    EXPECT_EQ(save::dump_save_command(good, closed, err5), 3);
    EXPECT_FALSE(err5.str().empty());

    // Control bytes of a name reach the terminal escaped.
    std::ostringstream out6, err6;
    EXPECT_EQ(save::dump_save_command(dir + "/\x1b[31mred.sav", out6, err6), 2);
    EXPECT_EQ(err6.str().find('\x1b'), std::string::npos) << err6.str();
    EXPECT_NE(err6.str().find("\\x1b[31mred"), std::string::npos) << err6.str();
    std::remove(good.c_str());
    std::remove(bad.c_str());
}
