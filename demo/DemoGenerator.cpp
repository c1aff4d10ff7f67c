/*
 * Builds, once, the table of demo assets, each a relative path paired with a callable that writes
 * its file, and writes them under a folder. makeAssets lists the fixed pictures first, then six
 * sky faces, each cube texture in a lit and a shadowed folder, the player model's frames,
 * materials and texture, and two sounds. writeAsset joins folder and name, creates the parent
 * folders and then calls the asset's writer with the full path; writeAll walks the table in order.
 */
#include "DemoGenerator.h"

#include "DemoCubeTextures.h"
#include "DemoMenus.h"
#include "DemoPictures.h"
#include "DemoPlayerModel.h"
#include "DemoSky.h"
#include "DemoSounds.h"

#include <filesystem>
#include <iostream>
#include <system_error>

namespace {

std::vector<DemoGenerator::Asset> makeAssets()
{
    std::vector<DemoGenerator::Asset> assets = {
        {"default_font.png", DemoPictures::writeFontPicture},
        {"loading.png", DemoPictures::writeLoadingPicture},
        {"whiteTexture.png", DemoPictures::writeWhitePicture},
        {"black_semi_transparent.png", DemoPictures::writeShadowPicture},
        {"water.png", DemoPictures::writeWaterPicture},
        {"world_heightmap.png", DemoPictures::writeHeightMapPicture},
        {"menus/main_menu.png", DemoMenus::writeMainMenuPicture},
        {"menus/options_menu.png", DemoMenus::writeOptionsMenuPicture},
        {"menus/menu_mouse.png", DemoMenus::writePointerPicture},
        {"menus/editor_box.png", DemoPictures::writeEditorHelpPicture},
    };
    // The lambdas capture face, name and frame by value, since the loop variables are gone by the
    // time the writers run.
    for (DemoSky::Face face : {DemoSky::TOP, DemoSky::BOTTOM, DemoSky::LEFT, DemoSky::RIGHT,
                               DemoSky::FRONT, DemoSky::BACK})
        assets.push_back(
            {std::string("skybox/") + DemoSky::getFaceFileName(face),
             [face](std::string const& path) { return DemoSky::writeFacePicture(face, path); }});
    for (std::string const& name : DemoCubeTextures::getNames()) {
        // The same name goes into two folders, one holding the lit picture and one the shadowed
        // picture.
        assets.push_back({"cube_textures/" + name, [name](std::string const& path) {
                              return DemoCubeTextures::writeTexture(name, path);
                          }});
        assets.push_back({"cube_shadowed_textures/" + name, [name](std::string const& path) {
                              return DemoCubeTextures::writeShadowedTexture(name, path);
                          }});
    }
    // Frame files are numbered from 1 while frame counts from 0, so frame 0 writes
    // player_frame1.obj.
    for (int frame = 0; frame < DemoPlayerModel::FRAME_COUNT; ++frame)
        assets.push_back({"obj_player/player_frame" + std::to_string(frame + 1) + ".obj",
                          [frame](std::string const& path) {
                              return DemoPlayerModel::writeFrame(frame, path);
                          }});
    assets.push_back({std::string("obj_player/") + DemoPlayerModel::MATERIAL_FILE,
                      DemoPlayerModel::writeMaterials});
    assets.push_back({std::string("obj_player/") + DemoPlayerModel::TEXTURE_FILE,
                      DemoPlayerModel::writeTexture});
    assets.push_back({"sound/walk.wav", DemoSounds::writeWalk});
    assets.push_back({"sound/jump.wav", DemoSounds::writeJump});
    return assets;
}

}

std::vector<DemoGenerator::Asset> const& DemoGenerator::getAssets()
{
    // Built on the first call and kept for the rest of the program.
    static std::vector<Asset> const assets = makeAssets();
    return assets;
}

bool DemoGenerator::writeAsset(Asset const& asset, std::string const& folder)
{
    std::filesystem::path const path = std::filesystem::path(folder) / asset.name;
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) {
        std::cerr << "make_demo: can't create the folder '" << path.parent_path().string()
                  << "': " << error.message() << std::endl;
        return false;
    }
    return asset.write(path.string());
}

bool DemoGenerator::writeAll(std::string const& folder)
{
    // Files written before a failure are left in place.
    for (Asset const& asset : getAssets())
        if (!writeAsset(asset, folder))
            return false;
    return true;
}
