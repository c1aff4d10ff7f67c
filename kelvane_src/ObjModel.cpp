/*
 * Loads Wavefront OBJ models and their MTL material libraries into GLMmodel structures, derives
 * facet and vertex normals, welds close vertices, draws models through OpenGL, writes them back as
 * OBJ and MTL files, and tests segments against their triangles. glmReadOBJ reads the whole file
 * into memory and makes two passes over it through one TextScanner. The first pass counts elements
 * and triangles per group and loads materials; the second fills arrays sized from those counts, so
 * both passes must consume the text in exactly the same way. Vertex, normal, texture-coordinate
 * and facet-normal arrays are 1-based, with slot 0 left zero. ObjModel shares each loaded model
 * through the file-wide objModelLibrary, keyed by file name and counted by nbUses.
 */
#include "ObjModel.h"

#include "DeviceManager.h"
#include "ErrorsManager.h"
#include "FileManager.h"
#include "Glm.h"
#include "Image.h"
#include "Sprite.h"
#include "SpriteManager.h"

#include <GL/gl.h>

#include <cassert>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <string>
#include <vector>

// ============================================================================
// Shared helpers
// ============================================================================

namespace {

// Optional replacements for the sprite-based texture creation and release, set together by
// glmSetTextureFunctions; each one that is null falls back to the sprite manager on its own.
GlmCreateTexture createTextureFunction = nullptr;
GlmReleaseTexture releaseTextureFunction = nullptr;

// Default loader: asks the device manager's sprite manager for a sprite from path, with the fixed
// arguments 1 and false.
Sprite* createTextureSprite(std::string const& path)
{
    return deviceManager->getSpriteManager()->createSprite(path.c_str(), 1, false);
}

void releaseTextureSprite(Sprite* texture)
{
    deviceManager->getSpriteManager()->removeSprite(texture);
}

// The OpenGL texture name comes from the sprite's first image, so the sprite must hold at least
// one image.
unsigned textureIdOf(Sprite const* texture)
{
    return texture->getImages()[0]->getTextureId();
}

// All texture creation in this file goes through here: the hook when set, the sprite manager
// otherwise.
Sprite* createTexture(std::string const& path)
{
    if (createTextureFunction != nullptr)
        return createTextureFunction(path.c_str());
    return createTextureSprite(path);
}

void releaseTexture(Sprite* texture)
{
    if (releaseTextureFunction != nullptr)
        releaseTextureFunction(texture);
    else
        releaseTextureSprite(texture);
}

// Copies text, terminator included, into a new[] buffer; names made this way are freed with
// delete[] in freeMaterials and glmDelete.
char* duplicateString(std::string const& text)
{
    char* const copy = new char[text.size() + 1];
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// Drops the line end ("\n" or "\r\n") of a line read with its line break.
std::string withoutLineEnd(std::string text)
{
    // Example: "wood.png\r\n" loses the '\n' first, then the '\r'; a lone trailing '\r' is dropped
    // too.
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    return text;
}

// A material library's path: the model file's folder (through its last '/')
// followed by the library name.
std::string pathBeside(std::string const& file, std::string const& name)
{
    // Example: file "models/car.obj" and name "car.mtl" give "models/car.mtl"; a file without '/'
    // gives the name alone. Backslashes are not treated as separators here.
    size_t const slash = file.rfind('/');
    return (slash == std::string::npos ? std::string() : file.substr(0, slash + 1)) + name;
}

// Trims statement remainders: " wood.mtl\n" gives "wood.mtl", and a remainder made only of blanks
// gives the empty string.
std::string firstWord(std::string const& text)
{
    size_t begin = 0;
    while (begin < text.size() && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    size_t end = begin;
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])))
        ++end;
    return text.substr(begin, end - begin);
}

// Appends 64 KiB chunks until fread returns 0; end of file and a read error both end the loop the
// same way, keeping whatever was read.
void readWholeFile(FILE* file, std::string& content)
{
    content.clear();
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        content.append(buffer, got);
}

// Words, floats and line remainders of a text held in memory. Both passes over
// a file go through it, so they consume the text in exactly the same way.
class TextScanner {
public:
    // Holds only a reference: the text must outlive the scanner and must not change while it is
    // scanned, since readFloat reads through c_str().
    explicit TextScanner(std::string const& parText) : text(parText) {}

    // Starts a pass again at the first character; wordStart is left as it is, so unreadWord is
    // only meaningful after a readWord.
    void rewind() { position = 0; }

    // Skips white space and reads the next run of other characters.
    bool readWord(std::string& word)
    {
        // Returns false only at the end of the text, so a true result always carries a non-empty
        // word and callers may read word[0].
        skipSpace();
        // Remembers where this word began, so unreadWord can hand it back to the next readWord.
        wordStart = position;
        while (position < text.size() && !isSpace(text[position]))
            ++position;
        word.assign(text, wordStart, position - wordStart);
        return position > wordStart;
    }

    // Goes back to the start of the word read last.
    void unreadWord() { position = wordStart; }

    // From here up to and including the next line break (or the end).
    std::string readRestOfLine()
    {
        // Example: at " wood.mtl\nKd ..." it returns " wood.mtl\n", leading space included, and
        // leaves the position on 'K'.
        size_t const begin = position;
        while (position < text.size() && text[position] != '\n')
            ++position;
        if (position < text.size())
            ++position;
        return text.substr(begin, position - begin);
    }

    void skipRestOfLine() { readRestOfLine(); }

    // A float as scanf's %f reads it; on failure nothing but white space is
    // consumed and value is left alone.
    bool readFloat(float& value)
    {
        // skipSpace also passes line breaks, so the float being looked for may sit on a following
        // line.
        skipSpace();
        if (position >= text.size())
            return false;
        char const* const begin = text.c_str() + position;
        char* end = nullptr;
        float const parsed = std::strtof(begin, &end);
        if (end == begin)
            return false;
        position += static_cast<size_t>(end - begin);
        value = parsed;
        return true;
    }

    // Reads count floats into values, stopping at the first that fails.
    void readFloats(float* values, int count)
    {
        // Values past the first failure keep what the caller put there, which is why callers pass
        // zeroed or preset arrays.
        for (int i = 0; i < count; ++i)
            if (!readFloat(values[i]))
                return;
    }

private:
    // The cast to unsigned char keeps std::isspace defined for bytes above 127.
    static bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
    void skipSpace()
    {
        while (position < text.size() && isSpace(text[position]))
            ++position;
    }

    std::string const& text;
    // Offset into text, never past text.size(); wordStart is where the last word read began.
    size_t position = 0;
    size_t wordStart = 0;
};

// ---- face corners ----

enum FaceForm { FORM_V, FORM_V_T_N, FORM_V_T, FORM_V_N };

// One corner of a face statement as read: 1-based indices into vertices, texture coordinates and
// normals; t and n stay 0 when the form lacks them.
struct FaceCorner {
    long v = 0;
    long t = 0;
    long n = 0;
};

// An integer as scanf's %d reads it at the start of text; advances text.
bool parseInteger(char const*& text, long& value)
{
    // The sign and digit check comes first because strtol alone would skip leading blanks and read
    // a word without digits as 0; here a corner must start with its number.
    char const* p = text;
    if (*p == '+' || *p == '-')
        ++p;
    if (!std::isdigit(static_cast<unsigned char>(*p)))
        return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    // An index too large for long is pinned at LONG_MIN or LONG_MAX, which the second pass's range
    // check then rejects.
    if (errno == ERANGE)
        value = (value < 0) ? LONG_MIN : LONG_MAX;
    text = end;
    return true;
}

// Matches literal exactly at the start of text and steps past it; on a mismatch text stays where
// it was.
bool parseLiteral(char const*& text, char const* literal)
{
    size_t const length = std::strlen(literal);
    if (std::strncmp(text, literal, length) != 0)
        return false;
    text += length;
    return true;
}

// Reads a corner in the given form; like scanf, trailing characters after the
// form's last number are ignored.
bool parseCorner(std::string const& word, FaceForm form, FaceCorner& corner)
{
    // Example: "3/7/2" read as FORM_V_T_N sets v 3, t 7 and n 2; read as FORM_V it sets v 3 and
    // succeeds, ignoring the rest; as FORM_V_N it fails at the missing "//".
    char const* p = word.c_str();
    switch (form) {
    case FORM_V:
        return parseInteger(p, corner.v);
    case FORM_V_N:
        return parseInteger(p, corner.v) && parseLiteral(p, "//") && parseInteger(p, corner.n);
    case FORM_V_T_N:
        return parseInteger(p, corner.v) && parseLiteral(p, "/") && parseInteger(p, corner.t) &&
               parseLiteral(p, "/") && parseInteger(p, corner.n);
    case FORM_V_T:
        return parseInteger(p, corner.v) && parseLiteral(p, "/") && parseInteger(p, corner.t);
    }
    return false;
}

FaceForm faceFormOf(std::string const& word)
{
    FaceCorner probe;
    // Order matters: "1/2/3" also reads as FORM_V_T and as FORM_V, so the richest form is tried
    // first, and only a vertex-and-normal corner holds "//".
    if (word.find("//") != std::string::npos)
        return FORM_V_N;
    if (parseCorner(word, FORM_V_T_N, probe))
        return FORM_V_T_N;
    if (parseCorner(word, FORM_V_T, probe))
        return FORM_V_T;
    // Any other word, including one that fails every form, is taken as FORM_V; readFace then
    // decides whether it parses at all.
    return FORM_V;
}

// Element counts read so far; readFace also takes them as the upper bounds for face indices.
struct ObjCounts {
    unsigned vertices = 0;
    unsigned normals = 0;
    unsigned texcoords = 0;
};

// Indices are 1-based and must not exceed count; the cast to unsigned long is only reached once
// index is positive.
bool indexWithin(long index, unsigned count)
{
    return index >= 1 && static_cast<unsigned long>(index) <= count;
}

// Reads the corners of one face: three in the form of the first, then every
// further word that reads in that form (a fan). Indices must lie within
// limits. The word that ends the face is left unread.
void readFace(TextScanner& scanner, ObjCounts const& limits, char const* path,
              std::vector<FaceCorner>& corners, FaceForm& form)
{
    corners.clear();
    std::string word;
    // Only the end of the text makes this read fail, as when "f" is the last word of the file.
    if (!scanner.readWord(word)) {
        std::string const message =
            std::string("glmReadOBJ() failed: face with fewer than three vertices in \"") + path +
            "\".";
        FATAL_ERROR(message.c_str());
    }
    // The first word fixes the form for the whole face and is then handed back, so the loop below
    // parses and range-checks it like every other corner.
    form = faceFormOf(word);
    scanner.unreadWord();
    while (scanner.readWord(word)) {
        FaceCorner corner;
        // The first word not in the face's form ends the face and is read again as the next
        // statement's keyword; a corner "4/1" inside a "1//2" face ends the face there.
        if (!parseCorner(word, form, corner)) {
            scanner.unreadWord();
            break;
        }
        // Only the indices the form carries are checked: t for the forms with a texture part, n
        // for those with a normal part.
        bool const inRange =
            indexWithin(corner.v, limits.vertices) &&
            ((form != FORM_V_T && form != FORM_V_T_N) || indexWithin(corner.t, limits.texcoords)) &&
            ((form != FORM_V_N && form != FORM_V_T_N) || indexWithin(corner.n, limits.normals));
        if (!inRange) {
            std::string const message =
                std::string("glmReadOBJ() failed: face index out of range in \"") + path + "\".";
            FATAL_ERROR(message.c_str());
        }
        corners.push_back(corner);
    }
    // Example: "f 1 2 3 4 5" yields five corners, which the callers split into 5 - 2 = 3
    // triangles.
    if (corners.size() < 3) {
        std::string const message =
            std::string("glmReadOBJ() failed: face with fewer than three vertices in \"") + path +
            "\".";
        FATAL_ERROR(message.c_str());
    }
}

// The kinds of statement a 'v' word starts: "v" exactly, a second character
// 'n' or 't', or anything else.
enum VertexStatement { VERTEX, NORMAL, TEXCOORD, UNKNOWN_VERTEX_STATEMENT };

// Callers pass only words starting with 'v', so the word is non-empty; only its second character
// is looked at, so "vn" and "vnx" are both NORMAL.
VertexStatement vertexStatementOf(std::string const& word)
{
    if (word.size() == 1)
        return VERTEX;
    if (word[1] == 'n')
        return NORMAL;
    if (word[1] == 't')
        return TEXCOORD;
    return UNKNOWN_VERTEX_STATEMENT;
}

// ---- materials ----

void initMaterial(ObjMaterial& material)
{
    // Starting values before a library sets anything: grey diffuse and ambient, black specular and
    // emissive, alpha 1 everywhere, no texture and unit texture scale; readMTL or scanMaterials
    // sets the name afterwards.
    material.name = nullptr;
    material.shininess = 65.0f;
    float const diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    float const ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    float const other[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    for (int i = 0; i < 4; ++i) {
        material.diffuse[i] = diffuse[i];
        material.ambient[i] = ambient[i];
        material.specular[i] = other[i];
        material.emissive[i] = other[i];
    }
    material.texture = nullptr;
    for (int i = 0; i < 3; ++i)
        material.textureScale[i] = 1.0f;
    // Records that a map_Ka statement supplied the texture, which later map statements then leave
    // alone.
    material.textureFromMapKa = false;
}

// Releases every material's name and texture, then the array, leaving the model with no materials;
// readMTL calls it before loading a library and glmDelete at the end.
void freeMaterials(GLMmodel* model)
{
    for (unsigned i = 0; i < model->nummaterials; ++i) {
        delete[] model->materials[i].name;
        model->materials[i].name = nullptr;
        if (model->materials[i].texture != nullptr) {
            releaseTexture(model->materials[i].texture);
            model->materials[i].texture = nullptr;
        }
    }
    delete[] model->materials;
    model->materials = nullptr;
    model->nummaterials = 0;
}

// atof returns 0 when text holds no number, so an unreadable -s value becomes a zero scale.
double parseNumber(std::string const& text)
{
    return std::atof(text.c_str());
}

// A texture statement's remainder s runs from the space after the keyword up
// to and including the line break; "-s u v w " may precede the file name.
void readTexture(GLMmodel* model, ObjMaterial& material, std::string const& s)
{
    // Example: for "map_Kd -s 2 3 1 wood.png\n", s is " -s 2 3 1 wood.png\n"; the spaces at
    // offsets 5, 7 and 9 cut out " 2", " 3" and " 1" as scale 2, 3 and 1, and the name starts at
    // offset 10 as "wood.png". Without "-s " the name starts at offset 1, just past the keyword's
    // space.
    float scale[3] = {1.0f, 1.0f, 1.0f};
    size_t nameStart = 1;
    if (s.size() >= 4 && s[1] == '-' && s[2] == 's' && s[3] == ' ') {
        size_t e1 = s.find(' ', 4);
        if (e1 == std::string::npos)
            e1 = s.size();
        size_t e2 = (e1 < s.size()) ? s.find(' ', e1 + 1) : std::string::npos;
        if (e2 == std::string::npos)
            e2 = s.size();
        size_t e3 = (e2 < s.size()) ? s.find(' ', e2 + 1) : std::string::npos;
        if (e3 == std::string::npos)
            e3 = s.size();
        // substr(3, ...) starts at the space after "-s", and atof skips the leading space of each
        // piece.
        scale[0] = static_cast<float>(parseNumber(s.substr(3, e1 - 3)));
        scale[1] = static_cast<float>(parseNumber(s.substr(e1, e2 - e1)));
        scale[2] = static_cast<float>(parseNumber(s.substr(e2, e3 - e2)));
        nameStart = (e3 < s.size()) ? e3 + 1 : s.size();
    }
    std::string const name =
        withoutLineEnd(nameStart < s.size() ? s.substr(nameStart) : std::string());
    // The texture name is resolved against FileManager::getDirectoryFromFilePath of the model's
    // path, not against the folder the library file was read from.
    std::string const path = FileManager::getDirectoryFromFilePath(model->pathname) + name;
    // A second map statement for the same material releases the earlier texture before loading its
    // own, so only one is held.
    if (material.texture != nullptr) {
        releaseTexture(material.texture);
        material.texture = nullptr;
    }
    material.texture = createTexture(path);
    for (int i = 0; i < 3; ++i)
        material.textureScale[i] = scale[i];
}

// One pass over a material library. Without materials it only counts them
// (1 for "default" plus one per new-material statement); with them it fills
// them. Both passes consume the text alike, so they count the same.
unsigned scanMaterials(TextScanner& scanner, GLMmodel* model, ObjMaterial* materials)
{
    // Slot 0 is the default material, so the first newmtl gets index 1 and count ends one past the
    // last named material; two newmtl statements give count 3.
    unsigned count = 1;
    unsigned current = 0;
    std::string word;
    // Each case is chosen by the word's first character alone.
    while (scanner.readWord(word)) {
        switch (word[0]) {
        case 'n': {
            // The name is the first word of the line and anything after it is dropped; newmtl with
            // nothing after it gets an empty name.
            std::string const name = firstWord(scanner.readRestOfLine());
            current = count++;
            // Each material is named once, fresh from its starting values.
            if (materials != nullptr) {
                // The fill pass can't go past the array counted by the first pass, since both
                // passes read the same text the same way.
                ASSERT_ALWAYS(current < model->nummaterials);
                materials[current].name = duplicateString(name);
            }
            break;
        }
        case 'N': {
            // Example: Ns 500 becomes 500 / 1000 * 128 = 64, the inverse of what writeMTL prints.
            // The counting pass reads the float too, so the text is consumed alike.
            float shininess = 0.0f;
            bool const read = scanner.readFloat(shininess);
            if (materials != nullptr && read)
                materials[current].shininess = shininess / 1000.0f * 128.0f;
            else if (materials != nullptr)
                materials[current].shininess = materials[current].shininess / 1000.0f * 128.0f;
            break;
        }
        case 'K': {
            // Only Kd, Ks and Ka are read; other K words, such as Ke, skip their line. In the
            // counting pass the three floats land in scratch.
            char const kind = (word.size() > 1) ? word[1] : '\0';
            if (kind != 'd' && kind != 's' && kind != 'a') {
                scanner.skipRestOfLine();
                break;
            }
            float scratch[3] = {0.0f, 0.0f, 0.0f};
            float* target = scratch;
            if (materials != nullptr)
                target = (kind == 'd')   ? materials[current].diffuse
                         : (kind == 's') ? materials[current].specular
                                         : materials[current].ambient;
            scanner.readFloats(target, 3);
            break;
        }
        case 'm': {
            // The whole line is taken in both passes, so map statements are consumed alike;
            // textures are only loaded in the fill pass.
            std::string const rest = scanner.readRestOfLine();
            if (materials == nullptr)
                break;
            ObjMaterial& material = materials[current];
            // Each map_Ka, and each other map statement before the first map_Ka, replaces the
            // material's texture, so the last of those wins.
            if (word == "map_Ka") {
                material.textureFromMapKa = true;
                readTexture(model, material, rest);
            } else if (!material.textureFromMapKa) {
                readTexture(model, material, rest);
            }
            break;
        }
        default:
            scanner.skipRestOfLine();
            break;
        }
    }
    return count;
}

void readMTL(GLMmodel* model, std::string const& name)
{
    // Library names are taken relative to the model file's folder.
    std::string const path = pathBeside(model->pathname, name);

    FILE* const file = std::fopen(path.c_str(), "r");
    if (file == nullptr) {
        std::string const message =
            "glmReadMTL() failed: can't open material file \"" + path + "\".";
        ASSERT_ALWAYS_MSG(file, message.c_str());
    }
    std::string text;
    readWholeFile(file, text);
    std::fclose(file);

    // A second mtllib statement replaces the first library's materials and releases their
    // textures.
    freeMaterials(model);
    TextScanner scanner(text);
    // Counting first gives the array its exact size before the same text is rescanned to fill it.
    unsigned const count = scanMaterials(scanner, model, nullptr);
    model->materials = new ObjMaterial[count];
    model->nummaterials = count;
    for (unsigned i = 0; i < count; ++i)
        initMaterial(model->materials[i]);
    // Slot 0 is named here because scanMaterials never names it; glmFindMaterial falls back to
    // index 0 for unknown names.
    model->materials[0].name = duplicateString("default");
    scanner.rewind();
    scanMaterials(scanner, model, model->materials);
}

// ---- groups ----

GLMgroup* findGroup(GLMmodel* model, std::string const& name)
{
    // Exact match, spaces included, so " body" from a group statement and "body" passed to
    // glmFindGroup are different groups.
    for (GLMgroup* group = model->groups; group != nullptr; group = group->next)
        if (name == group->name)
            return group;
    return nullptr;
}

GLMgroup* addGroup(GLMmodel* model, std::string const& name)
{
    // A repeated name returns the existing group, so triangles from separate statements of one
    // name collect in one group. New groups are pushed at the front: the list runs from the newest
    // group back to "default", and glmDraw and glmWriteOBJ visit groups in that order.
    GLMgroup* group = findGroup(model, name);
    if (group == nullptr) {
        group = new GLMgroup;
        group->name = duplicateString(name);
        // Material 0 is the default slot until the second pass assigns another.
        group->material = 0;
        group->numtriangles = 0;
        group->triangles = nullptr;
        group->next = model->groups;
        model->groups = group;
        model->numgroups++;
    }
    return group;
}

// A group statement names the group by the rest of its line without the line
// end, so the name keeps the space that follows the keyword.
std::string groupNameOf(TextScanner& scanner)
{
    return withoutLineEnd(scanner.readRestOfLine());
}

// ---- the two passes over an OBJ file ----

void readVertexStatement(TextScanner& scanner, std::string const& word, GLMmodel* model,
                         ObjCounts& counts, bool fill)
{
    // In the counting pass scratch takes the numbers, so both passes consume them alike.
    float scratch[3] = {0.0f, 0.0f, 0.0f};
    switch (vertexStatementOf(word)) {
    case VERTEX:
        // Counting before writing makes each slot 1-based: the third vertex goes to
        // vertices[9..11], and slot 0 stays zero.
        ++counts.vertices;
        scanner.readFloats(fill ? &model->vertices[3 * counts.vertices] : scratch, 3);
        break;
    case NORMAL:
        ++counts.normals;
        scanner.readFloats(fill ? &model->normals[3 * counts.normals] : scratch, 3);
        break;
    case TEXCOORD: {
        ++counts.texcoords;
        // Only two numbers are read; a third texture coordinate is left as a word, which both
        // passes skip as an unknown statement.
        float uv[2] = {0.0f, 0.0f};
        scanner.readFloats(uv, 2);
        if (fill) {
            model->texcoords[2 * counts.texcoords + 0] = uv[0];
            // V is flipped to 1 - v; a v of 0.25 is stored as 0.75.
            model->texcoords[2 * counts.texcoords + 1] = 1.0f - uv[1];
        }
        break;
    }
    case UNKNOWN_VERTEX_STATEMENT:
        // Any other word starting with 'v', such as vp, is reported and handed to
        // Errors::exitWithFailure.
        std::printf("glmFirstPass(): Unknown token \"%s\".\n", word.c_str());
        Errors::exitWithFailure();
    }
}

// Counts vertices, normals, texture coordinates and triangles, creates the
// groups and reads the material library.
void glmFirstPass(GLMmodel* model, TextScanner& scanner)
{
    // Triangles before any group statement belong to "default", which is always created first.
    GLMgroup* group = addGroup(model, "default");
    ObjCounts counts;
    unsigned numtriangles = 0;
    std::vector<FaceCorner> corners;
    FaceForm form;
    std::string word;
    while (scanner.readWord(word)) {
        switch (word[0]) {
        case 'm': {
            // The library is read at once, so its materials exist before the second pass looks
            // them up by name for usemtl.
            std::string const name = firstWord(scanner.readRestOfLine());
            delete[] model->mtllibname;
            model->mtllibname = duplicateString(name);
            readMTL(model, name);
            break;
        }
        case 'f': {
            // A face may name elements given later in the file: its indices
            // are checked against the file's counts in the second pass.
            ObjCounts const unchecked = {UINT_MAX, UINT_MAX, UINT_MAX};
            readFace(scanner, unchecked, model->pathname, corners, form);
            // readFace guarantees at least three corners, so a face of n corners adds n - 2
            // triangles; indices below 1 are still rejected in this pass.
            unsigned const added = static_cast<unsigned>(corners.size() - 2);
            numtriangles += added;
            group->numtriangles += added;
            break;
        }
        case 'g':
            // The remainder, leading space kept, names the group: "g body" selects " body".
            group = addGroup(model, groupNameOf(scanner));
            break;
        case 'v':
            readVertexStatement(scanner, word, model, counts, false);
            break;
        // Other statements, usemtl and comments among them, are skipped whole in this pass.
        default:
            scanner.skipRestOfLine();
            break;
        }
    }
    // These counts size the arrays and, in the second pass, bound every face index.
    model->numvertices = counts.vertices;
    model->numnormals = counts.normals;
    model->numtexcoords = counts.texcoords;
    model->numtriangles = numtriangles;
}

// Fills what the first pass counted; capacity holds each group's counted size.
void glmSecondPass(GLMmodel* model, TextScanner& scanner,
                   std::map<GLMgroup const*, unsigned> const& capacity)
{
    // Replays the first pass's group changes from the same starting group, so each triangle lands
    // in the group that counted it.
    GLMgroup* group = findGroup(model, "default");
    // The material named by the last usemtl; a group statement passes it on to the group it
    // selects.
    unsigned material = 0;
    ObjCounts counts;
    unsigned numtriangles = 0;
    std::vector<FaceCorner> corners;
    FaceForm form;
    std::string word;
    while (scanner.readWord(word)) {
        switch (word[0]) {
        case 'v':
            readVertexStatement(scanner, word, model, counts, true);
            break;
        case 'f': {
            // Faces are checked against the whole file's counts, so a face may name a vertex
            // defined further down.
            ObjCounts const inFile = {model->numvertices, model->numnormals,
                                      model->numtexcoords};
            readFace(scanner, inFile, model->pathname, corners, form);
            bool const withTexture = (form == FORM_V_T || form == FORM_V_T_N);
            bool const withNormal = (form == FORM_V_N || form == FORM_V_T_N);
            // The first pass counted these same faces, so the total stays within the array
            // glmReadOBJ sized from that count.
            ASSERT_ALWAYS(numtriangles + (corners.size() - 2) <= model->numtriangles);
            for (size_t i = 2; i < corners.size(); ++i) {
                // Fan split around the first corner: for corners 0 to 4 the triangles are (0,1,2),
                // (0,2,3) and (0,3,4).
                size_t const picked[3] = {0, i - 1, i};
                ObjTriangle& triangle = model->triangles[numtriangles];
                for (int k = 0; k < 3; ++k) {
                    FaceCorner const& corner = corners[picked[k]];
                    // Indices are in range after readFace, so the casts keep their values; the
                    // parts a form lacks stay 0 from the zeroed triangle array.
                    triangle.vindices[k] = static_cast<unsigned>(corner.v);
                    if (withTexture)
                        triangle.tindices[k] = static_cast<unsigned>(corner.t);
                    if (withNormal)
                        triangle.nindices[k] = static_cast<unsigned>(corner.n);
                }
                ASSERT_ALWAYS(group->numtriangles < capacity.at(group));
                // A group stores indices into model->triangles, which are 0-based unlike the
                // vertex indices.
                group->triangles[group->numtriangles++] = numtriangles;
                ++numtriangles;
            }
            break;
        }
        case 'g': {
            // Every group was created in the first pass, so the lookup finds it by the same name.
            group = findGroup(model, groupNameOf(scanner));
            ASSERT_ALWAYS(group != nullptr);
            group->material = material;
            break;
        }
        case 'u': {
            // Selects a material by the line's first word; an unknown name gives the default
            // material 0.
            std::string const name = firstWord(scanner.readRestOfLine());
            material = glmFindMaterial(model, name.c_str());
            group->material = material;
            break;
        }
        default:
            scanner.skipRestOfLine();
            break;
        }
    }
}

} // namespace

// ============================================================================
// Reading
// ============================================================================

void glmSetTextureFunctions(GlmCreateTexture create, GlmReleaseTexture release)
{
    // Either may be null to keep the sprite-based default for that side; textures are created
    // while libraries are read and released when materials are freed, so the pair should be in
    // place before loading.
    createTextureFunction = create;
    releaseTextureFunction = release;
}

GLMmodel* glmReadOBJ(char const* path)
{
    // The whole file is read into memory first so both passes scan the same text.
    FILE* const file = std::fopen(path, "r");
    if (file == nullptr) {
        std::string const message =
            std::string("glmReadOBJ() failed: can't open data file:") + path;
        ASSERT_ALWAYS_MSG(file, message.c_str());
    }
    std::string text;
    readWholeFile(file, text);
    std::fclose(file);

    GLMmodel* const model = new GLMmodel();
    // pathname must be set before the first pass, which resolves library and texture paths from
    // it.
    model->pathname = duplicateString(path);
    // The readers' failure paths throw in fuzz builds: free the model then.
    try {
        TextScanner scanner(text);
        glmFirstPass(model, scanner);

        // The () zero-initialises each array, so slot 0 and any coordinate a statement leaves out
        // read as zero. Vertices and triangles are allocated even when empty; normals and
        // texcoords stay null without elements, which correctMode reads as absent.
        model->vertices = new float[3 * (static_cast<size_t>(model->numvertices) + 1)]();
        model->triangles = new ObjTriangle[model->numtriangles]();
        if (model->numnormals != 0)
            model->normals = new float[3 * (static_cast<size_t>(model->numnormals) + 1)]();
        if (model->numtexcoords != 0)
            model->texcoords = new float[2 * (static_cast<size_t>(model->numtexcoords) + 1)]();

        // Each group's counted size is kept as its capacity, and numtriangles is reset to serve as
        // the fill index; after the second pass it is back at the counted value.
        std::map<GLMgroup const*, unsigned> capacity;
        for (GLMgroup* group = model->groups; group != nullptr; group = group->next) {
            capacity[group] = group->numtriangles;
            group->triangles = new unsigned[group->numtriangles];
            group->numtriangles = 0;
        }
        scanner.rewind();
        glmSecondPass(model, scanner, capacity);
    } catch (...) {
        // delete[] ignores null members, so a model left half built by either pass is freed the
        // same way as a complete one.
        glmDelete(model);
        throw;
    }
    return model;
}

// ============================================================================
// Normals and welding
// ============================================================================

void glmFacetNormals(GLMmodel* model)
{
    assert(model);
    assert(model->vertices);
    // Recomputing replaces earlier facet normals; triangle i gets findex i + 1, so facet slot 0
    // stays zero.
    delete[] model->facetnorms;
    model->numfacetnorms = model->numtriangles;
    model->facetnorms = new float[3 * (static_cast<size_t>(model->numfacetnorms) + 1)]();
    for (unsigned i = 0; i < model->numtriangles; ++i) {
        ObjTriangle& triangle = model->triangles[i];
        triangle.findex = i + 1;
        // The normal is (b - a) x (c - a), so it follows the corners' winding; a zero-area
        // triangle keeps a zero normal, since glmNormalize leaves that unchanged.
        float const* const a = &model->vertices[3 * triangle.vindices[0]];
        float const* const b = &model->vertices[3 * triangle.vindices[1]];
        float const* const c = &model->vertices[3 * triangle.vindices[2]];
        float const u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        float const v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        float* const normal = &model->facetnorms[3 * triangle.findex];
        glmCross(u, v, normal);
        glmNormalize(normal);
    }
}

namespace {

// One use of a vertex by one triangle corner, linked into that vertex's list in members.
struct ObjVertexUse {
    unsigned triangle;
    unsigned corner; // which corner of the triangle is the vertex
    bool averaged;
    ObjVertexUse* next;
};

} // namespace

void glmVertexNormals(GLMmodel* model, float angle)
{
    assert(model);
    assert(model->facetnorms);
    // A facet joins a vertex's average when its dot product with the reference facet exceeds
    // cos(angle); with angle 90 that means less than a right angle away from the reference.
    float const threshold = static_cast<float>(std::cos(angle * 3.14159265358979323846 / 180.0));

    delete[] model->normals;
    model->normals = nullptr;
    // Upper bound: one averaged normal per vertex plus one own normal per triangle corner.
    size_t const maxNormals =
        static_cast<size_t>(model->numvertices) + 3 * static_cast<size_t>(model->numtriangles);
    float* normals = new float[3 * (maxNormals + 1)]();
    unsigned numnormals = 0;

    // Every corner pushes its own node, so a triangle that names one vertex
    // twice gets a normal at both corners.
    std::vector<ObjVertexUse*> members(static_cast<size_t>(model->numvertices) + 1, nullptr);
    // All nodes live in one vector sized before any is linked, so the pointers into it stay valid.
    std::vector<ObjVertexUse> nodes(3 * static_cast<size_t>(model->numtriangles));
    size_t used = 0;
    for (unsigned i = 0; i < model->numtriangles; ++i) {
        for (unsigned k = 0; k < 3; ++k) {
            unsigned const vertex = model->triangles[i].vindices[k];
            ObjVertexUse& node = nodes[used++];
            node.triangle = i;
            node.corner = k;
            node.averaged = false;
            // Prepending makes each list run from the last corner that named the vertex back to
            // the first.
            node.next = members[vertex];
            members[vertex] = &node;
        }
    }

    for (unsigned v = 1; v <= model->numvertices; ++v) {
        ObjVertexUse* const list = members[v];
        if (list == nullptr) {
            std::fprintf(stderr, "glmVertexNormals(): vertex w/o a triangle\n");
            continue;
        }
        // The reference is the head's facet, that of the last triangle to use the vertex, so which
        // facets are averaged depends on triangle order.
        float const* const reference =
            &model->facetnorms[3 * model->triangles[list->triangle].findex];
        float sum[3] = {0.0f, 0.0f, 0.0f};
        bool anyAveraged = false;
        for (ObjVertexUse* node = list; node != nullptr; node = node->next) {
            float const* const facet =
                &model->facetnorms[3 * model->triangles[node->triangle].findex];
            // A unit reference passes against itself; a zero facet normal fails against every
            // facet, so each use then gets its own copy.
            node->averaged = glmDot(reference, facet) > threshold;
            if (node->averaged) {
                sum[0] += facet[0];
                sum[1] += facet[1];
                sum[2] += facet[2];
                anyAveraged = true;
            }
        }
        // All averaged uses share one new normal, and every other use gets a private copy of its
        // own facet normal. Example: at a cube corner with angle 90, the reference face's
        // triangles average to that face's normal, while the other faces, at exactly 90 degrees,
        // get copies of their own.
        unsigned averageIndex = 0;
        if (anyAveraged) {
            glmNormalize(sum);
            averageIndex = ++numnormals;
            std::memcpy(&normals[3 * averageIndex], sum, sizeof sum);
        }
        for (ObjVertexUse* node = list; node != nullptr; node = node->next) {
            ObjTriangle& triangle = model->triangles[node->triangle];
            if (node->averaged) {
                triangle.nindices[node->corner] = averageIndex;
            } else {
                unsigned const own = ++numnormals;
                std::memcpy(&normals[3 * own], &model->facetnorms[3 * triangle.findex],
                            3 * sizeof(float));
                triangle.nindices[node->corner] = own;
            }
        }
    }

    // The working buffer is sized for the worst case; the result is copied into an array of
    // exactly numnormals + 1 entries, slot 0 included.
    model->numnormals = numnormals;
    model->normals = new float[3 * (static_cast<size_t>(numnormals) + 1)];
    std::memcpy(model->normals, normals, 3 * (static_cast<size_t>(numnormals) + 1) * sizeof(float));
    delete[] normals;
}

namespace {

// The kept vectors, 1-based, and for each vector of the input the number of
// the kept one that received it.
float* weldVectors(float const* vectors, unsigned* count, float epsilon,
                   std::vector<unsigned>& receivedBy)
{
    // Each input vector is compared with every vector kept so far; the first of a cluster is kept
    // as is, and later ones within epsilon on all three axes map to it. Example with epsilon
    // 0.001: inputs (0,0,0), (0.0005,0,0) and (1,0,0) keep two vectors, receivedBy becomes 0, 1,
    // 1, 2 and count becomes 2.
    float* const kept = new float[3 * (static_cast<size_t>(*count) + 1)]();
    unsigned numkept = 0;
    receivedBy.assign(static_cast<size_t>(*count) + 1, 0);
    for (unsigned i = 1; i <= *count; ++i) {
        float const* const visited = &vectors[3 * i];
        unsigned receiver = 0;
        for (unsigned j = 1; j <= numkept && receiver == 0; ++j) {
            float const* const candidate = &kept[3 * j];
            if (std::fabs(candidate[0] - visited[0]) < epsilon &&
                std::fabs(candidate[1] - visited[1]) < epsilon &&
                std::fabs(candidate[2] - visited[2]) < epsilon)
                receiver = j;
        }
        if (receiver == 0) {
            receiver = ++numkept;
            std::memcpy(&kept[3 * receiver], visited, 3 * sizeof(float));
        }
        receivedBy[i] = receiver;
    }
    *count = numkept;
    return kept;
}

} // namespace

// Returns a new 1-based array owned by the caller and sets *count to its size; vectors itself is
// only read.
float* glmWeldVectors(float* vectors, unsigned* count, float epsilon)
{
    std::vector<unsigned> receivedBy;
    return weldVectors(vectors, count, epsilon, receivedBy);
}

void glmWeld(GLMmodel* model, float epsilon)
{
    assert(model);
    // Only positions are welded: triangle corners are renumbered through receivedBy, while
    // normals, texture coordinates and facet normals stay as they were.
    unsigned count = model->numvertices;
    std::vector<unsigned> receivedBy;
    float* const kept = weldVectors(model->vertices, &count, epsilon, receivedBy);
    for (unsigned i = 0; i < model->numtriangles; ++i)
        for (int k = 0; k < 3; ++k)
            model->triangles[i].vindices[k] = receivedBy[model->triangles[i].vindices[k]];
    delete[] model->vertices;
    model->vertices = kept;
    model->numvertices = count;
}

// ============================================================================
// Drawing and freeing
// ============================================================================

namespace {

// The mode without the bits the model can't serve, each drop announced on
// standard output in the fixed order of the checks.
unsigned correctMode(GLMmodel const* model, unsigned mode, bool writing)
{
    auto drop = [&](unsigned bit, char const* drawWarning, char const* writeWarning) {
        std::printf("%s\n", writing ? writeWarning : drawWarning);
        mode &= ~bit;
    };
    // The checks run in this order, so an earlier drop can hide a later warning: flat and smooth
    // without facet normals drops flat here, and the "using smooth" warning is never printed.
    if ((mode & GLM_FLAT) && model->facetnorms == nullptr)
        drop(GLM_FLAT,
             "glmDraw() warning: flat render mode requested with no facet normals defined.",
             "glmWriteOBJ() warning: flat normal output requested with no facet normals "
             "defined.");
    if ((mode & GLM_SMOOTH) && model->normals == nullptr)
        drop(GLM_SMOOTH, "glmDraw() warning: smooth render mode requested with no normals defined.",
             "glmWriteOBJ() warning: smooth normal output requested with no normals defined.");
    if ((mode & GLM_TEXTURE) && model->texcoords == nullptr)
        drop(GLM_TEXTURE,
             "glmDraw() warning: texture render mode requested with no texture coordinates "
             "defined.",
             "glmWriteOBJ() warning: texture coordinate output requested with no texture "
             "coordinates defined.");
    // Smooth wins over flat, so the drawing and writing code never sees both.
    if ((mode & GLM_FLAT) && (mode & GLM_SMOOTH))
        drop(GLM_FLAT,
             "glmDraw() warning: flat render mode requested and smooth render mode requested "
             "(using smooth).",
             "glmWriteOBJ() warning: flat normal output requested and smooth normal output "
             "requested (using smooth).");
    if ((mode & GLM_COLOR) && model->materials == nullptr)
        drop(GLM_COLOR, "glmDraw() warning: color render mode requested with no materials defined.",
             "glmWriteOBJ() warning: color output requested with no colors (materials) defined.");
    if ((mode & GLM_MATERIAL) && model->materials == nullptr)
        drop(GLM_MATERIAL,
             "glmDraw() warning: material render mode requested with no materials defined.",
             "glmWriteOBJ() warning: material output requested with no materials defined.");
    // Material wins over color, so at most one of the two remains.
    if ((mode & GLM_COLOR) && (mode & GLM_MATERIAL))
        drop(GLM_COLOR,
             "glmDraw() warning: color and material render mode requested using only material "
             "mode.",
             "glmWriteOBJ() warning: color and material output requested outputting only "
             "materials.");
    return mode;
}

} // namespace

void glmDraw(GLMmodel* model, unsigned mode)
{
    assert(model);
    assert(model->vertices);
    mode = correctMode(model, mode, false);

    // Color mode lets glColor drive the material through GL_COLOR_MATERIAL, and material mode
    // turns that off so the glMaterial values apply; with neither, that GL state is left as it
    // was.
    if (mode & GLM_COLOR)
        glEnable(GL_COLOR_MATERIAL);
    else if (mode & GLM_MATERIAL)
        glDisable(GL_COLOR_MATERIAL);

    for (GLMgroup const* group = model->groups; group != nullptr; group = group->next) {
        // A group whose material index lies past the array, or any group of a model without
        // materials, draws with no material and unit texture scale.
        ObjMaterial const* const material =
            (model->materials != nullptr && group->material < model->nummaterials)
                ? &model->materials[group->material]
                : nullptr;
        if ((mode & GLM_MATERIAL) && material != nullptr) {
            glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, material->ambient);
            glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, material->diffuse);
            glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, material->specular);
            glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, material->shininess);
            // Textures are bound only in material mode; a material without a texture leaves the
            // current binding as it is.
            if (material->texture != nullptr)
                glBindTexture(GL_TEXTURE_2D, textureIdOf(material->texture));
        }
        if ((mode & GLM_COLOR) && material != nullptr)
            glColor3fv(material->diffuse);
        // The first two texture scale values multiply u and v; the third is not used in drawing.
        float const scaleU = (material != nullptr) ? material->textureScale[0] : 1.0f;
        float const scaleV = (material != nullptr) ? material->textureScale[1] : 1.0f;

        glBegin(GL_TRIANGLES);
        for (unsigned i = 0; i < group->numtriangles; ++i) {
            ObjTriangle const& triangle = model->triangles[group->triangles[i]];
            // Flat mode sends one normal per triangle and needs findex set by glmFacetNormals;
            // smooth mode sends one per corner from nindices.
            if (mode & GLM_FLAT)
                glNormal3fv(&model->facetnorms[3 * triangle.findex]);
            for (int k = 0; k < 3; ++k) {
                if (mode & GLM_SMOOTH)
                    glNormal3fv(&model->normals[3 * triangle.nindices[k]]);
                if (mode & GLM_TEXTURE) {
                    float const* const uv = &model->texcoords[2 * triangle.tindices[k]];
                    glTexCoord2f(uv[0] * scaleU, uv[1] * scaleV);
                }
                glVertex3fv(&model->vertices[3 * triangle.vindices[k]]);
            }
        }
        glEnd();
    }
}

// Frees everything the model owns, textures included through freeMaterials; delete[] ignores null
// members, so partly built models are freed the same way.
void glmDelete(GLMmodel* model)
{
    assert(model);
    delete[] model->pathname;
    delete[] model->mtllibname;
    delete[] model->vertices;
    delete[] model->normals;
    delete[] model->texcoords;
    delete[] model->facetnorms;
    delete[] model->triangles;
    freeMaterials(model);
    GLMgroup* group = model->groups;
    while (group != nullptr) {
        GLMgroup* const next = group->next;
        delete[] group->name;
        delete[] group->triangles;
        delete group;
        group = next;
    }
    delete model;
}

// ============================================================================
// Lookups and transformations
// ============================================================================

unsigned glmList(GLMmodel* model, unsigned mode)
{
    // Records the drawing into a new display list with GL_COMPILE, so nothing is drawn now;
    // glCallList replays it, and glDeleteLists frees it, as ObjModel does.
    unsigned const list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glmDraw(model, mode);
    glEndList();
    return list;
}

// Returns the first material with exactly that name; on no match it prints a notice and returns 0,
// the default slot, so an unknown usemtl name still gives a usable index.
unsigned glmFindMaterial(GLMmodel* model, char const* name)
{
    assert(model);
    for (unsigned i = 0; i < model->nummaterials; ++i)
        if (model->materials[i].name != nullptr && std::strcmp(model->materials[i].name, name) == 0)
            return i;
    std::printf("glmFindMaterial():  can't find material \"%s\".\n", name);
    return 0;
}

GLMgroup* glmFindGroup(GLMmodel* model, char const* name)
{
    assert(model);
    return findGroup(model, name);
}

GLMgroup* glmAddGroup(GLMmodel* model, char const* name)
{
    assert(model);
    return addGroup(model, name);
}

void glmScale(GLMmodel* model, float factor)
{
    assert(model);
    // Starts at 1, so slot 0 stays zero; normals are left alone.
    for (unsigned i = 1; i <= model->numvertices; ++i)
        for (int axis = 0; axis < 3; ++axis)
            model->vertices[3 * i + axis] *= factor;
}

void glmReverseWinding(GLMmodel* model)
{
    assert(model);
    for (unsigned i = 0; i < model->numtriangles; ++i) {
        ObjTriangle& triangle = model->triangles[i];
        // Swapping corners 0 and 2 reverses each triangle's order; normal and texture indices
        // follow only when those arrays exist, and every stored normal is negated to match.
        std::swap(triangle.vindices[0], triangle.vindices[2]);
        if (model->normals != nullptr)
            std::swap(triangle.nindices[0], triangle.nindices[2]);
        if (model->texcoords != nullptr)
            std::swap(triangle.tindices[0], triangle.tindices[2]);
    }
    if (model->facetnorms != nullptr)
        for (unsigned i = 1; i <= model->numfacetnorms; ++i)
            for (int axis = 0; axis < 3; ++axis)
                model->facetnorms[3 * i + axis] = -model->facetnorms[3 * i + axis];
    if (model->normals != nullptr)
        for (unsigned i = 1; i <= model->numnormals; ++i)
            for (int axis = 0; axis < 3; ++axis)
                model->normals[3 * i + axis] = -model->normals[3 * i + axis];
}

namespace {

// Smallest and largest coordinate per axis; zeros for a model without vertices.
void boundingBox(GLMmodel const* model, float* minimum, float* maximum)
{
    for (int axis = 0; axis < 3; ++axis) {
        // Seeded from vertex 1 rather than zero, so a model lying wholly at positive coordinates
        // gets a minimum above zero.
        minimum[axis] = (model->numvertices > 0) ? model->vertices[3 + axis] : 0.0f;
        maximum[axis] = minimum[axis];
    }
    for (unsigned i = 1; i <= model->numvertices; ++i)
        for (int axis = 0; axis < 3; ++axis) {
            float const value = model->vertices[3 * i + axis];
            if (value < minimum[axis])
                minimum[axis] = value;
            if (value > maximum[axis])
                maximum[axis] = value;
        }
}

float largestOf(float const* values)
{
    return std::max(values[0], std::max(values[1], values[2]));
}

} // namespace

// Each dimension is fabs(maximum) + fabs(minimum) of the box; x from -2 to 3 gives 5.
void glmDimensions(GLMmodel* model, float* dimensions)
{
    assert(model);
    assert(model->vertices);
    assert(dimensions);
    float minimum[3];
    float maximum[3];
    boundingBox(model, minimum, maximum);
    for (int axis = 0; axis < 3; ++axis)
        dimensions[axis] = std::fabs(maximum[axis]) + std::fabs(minimum[axis]);
}

float glmUnitize(GLMmodel* model)
{
    assert(model);
    assert(model->vertices);
    float minimum[3];
    float maximum[3];
    boundingBox(model, minimum, maximum);
    float dimensions[3];
    glmDimensions(model, dimensions);
    // The scale maps the largest dimension onto 2 and vertices move so the box centre lands on the
    // origin. Example: a largest dimension of 4 gives scale 0.5, and x from -1 to 3, centred on 1,
    // becomes -1 to 1. The factor applied is returned.
    float const scale = 2.0f / largestOf(dimensions);
    float centre[3];
    for (int axis = 0; axis < 3; ++axis)
        centre[axis] = (maximum[axis] + minimum[axis]) / 2.0f;
    for (unsigned i = 1; i <= model->numvertices; ++i)
        for (int axis = 0; axis < 3; ++axis) {
            float& value = model->vertices[3 * i + axis];
            value = (value - centre[axis]) * scale;
        }
    return scale;
}

void glmLinearTexture(GLMmodel* model)
{
    assert(model);
    float dimensions[3];
    glmDimensions(model, dimensions);
    // s maps a coordinate of half the largest dimension onto 1, and (x * s + 1) / 2 moves it into
    // 0 to 1; with largest dimension 4, s is 0.5, so x = 2 gives 1 and x = 0 gives 0.5.
    float const s = 2.0f / std::fabs(largestOf(dimensions));

    delete[] model->texcoords;
    // One texture coordinate per vertex, projected from x and z, so each corner's texture index is
    // its vertex index.
    model->numtexcoords = model->numvertices;
    model->texcoords = new float[2 * (static_cast<size_t>(model->numtexcoords) + 1)]();
    for (unsigned i = 1; i <= model->numvertices; ++i) {
        float const x = model->vertices[3 * i + 0];
        float const z = model->vertices[3 * i + 2];
        model->texcoords[2 * i + 0] = (x * s + 1.0f) / 2.0f;
        model->texcoords[2 * i + 1] = (z * s + 1.0f) / 2.0f;
    }
    for (unsigned i = 0; i < model->numtriangles; ++i)
        for (int k = 0; k < 3; ++k)
            model->triangles[i].tindices[k] = model->triangles[i].vindices[k];
}

void glmSpheremapTexture(GLMmodel* model)
{
    assert(model);
    assert(model->normals);
    float const pi = 3.14159265358979323846f;

    delete[] model->texcoords;
    // One coordinate per normal, so the triangles' nindices must already be set; texture indices
    // then copy them.
    model->numtexcoords = model->numnormals;
    model->texcoords = new float[2 * (static_cast<size_t>(model->numtexcoords) + 1)]();
    for (unsigned i = 1; i <= model->numnormals; ++i) {
        float const nx = model->normals[3 * i + 0];
        float const ny = model->normals[3 * i + 1];
        float const nz = model->normals[3 * i + 2];
        float const r = std::sqrt(nz * nz + ny * ny);
        float const rho = std::sqrt(r * r + nx * nx);
        float u = 0.0f;
        float v = 0.0f;
        // A normal along the x axis has r = 0 and keeps u = v = 0; ny == 0 takes 0.4999999, just
        // under the middle, instead of computing asin.
        if (r != 0.0f) {
            // Example: n = (0, 1, 0) gives r 1 and rho 1, v 0.5 from the nx == 0 case, and u =
            // (asin(1) + pi/2) / pi = 1.
            v = (nx == 0.0f) ? 0.5f : std::acos(nx / rho) / pi;
            u = (ny == 0.0f) ? 0.4999999f : (std::asin(ny / r) + pi / 2.0f) / pi;
        }
        model->texcoords[2 * i + 0] = u;
        model->texcoords[2 * i + 1] = v;
    }
    for (unsigned i = 0; i < model->numtriangles; ++i)
        for (int k = 0; k < 3; ++k)
            model->triangles[i].tindices[k] = model->triangles[i].nindices[k];
}

// n = u x v; n must not share storage with u or v, since n[0] is written before u and v are read
// again.
void glmCross(float const* u, float const* v, float* n)
{
    n[0] = u[1] * v[2] - u[2] * v[1];
    n[1] = u[2] * v[0] - u[0] * v[2];
    n[2] = u[0] * v[1] - u[1] * v[0];
}

float glmDot(float const* u, float const* v)
{
    return u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
}

void glmNormalize(float* v)
{
    float const length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // The negated test also catches a NaN length; a zero, NaN or infinite length leaves v
    // unchanged instead of dividing.
    if (!(length > 0.0f) || !std::isfinite(length))
        return;
    v[0] /= length;
    v[1] /= length;
    v[2] /= length;
}

// ============================================================================
// Writing
// ============================================================================

namespace {

// Writes the comment block that opens both written files; secondLine and lastLine bring their own
// line breaks, and the MTL's lastLine adds a blank line.
void writeHeader(FILE* file, char const* secondLine, char const* lastLine)
{
    std::fprintf(file, "#  \n");
    std::fprintf(file, "%s", secondLine);
    std::fprintf(file, "#  \n");
    std::fprintf(file, "#  GLM library\n");
    std::fprintf(file, "#  Quorrin\n");
    std::fprintf(file, "#  kelvane-dev@example.org\n");
    std::fprintf(file, "#  https://example.org/kelvane\n");
    std::fprintf(file, "%s", lastLine);
}

// A null name is written as an empty string, so %s never receives a null pointer.
char const* nameOrEmpty(char const* name)
{
    return (name != nullptr) ? name : "";
}

// The library is written beside the OBJ file under its own base name, so a
// library name taken from a model can't place it anywhere else.
std::string libraryBaseName(char const* name)
{
    // Example: "../mats/stone.mtl" gives "stone.mtl"; a backslash separates parts as well, and a
    // name without separators is kept whole.
    std::string const full = nameOrEmpty(name);
    size_t const separator = full.find_last_of("/\\");
    return (separator == std::string::npos) ? full : full.substr(separator + 1);
}

void writeMTL(GLMmodel* model, char const* modelpath, std::string const& baseName)
{
    std::string const path = pathBeside(modelpath, baseName);
    // An empty name, "." or ".." names no file beside the model, so these take the same failure
    // path as a file that can't be opened.
    bool const nameIsAFile = !baseName.empty() && baseName != "." && baseName != "..";
    FILE* const file = nameIsAFile ? std::fopen(path.c_str(), "w") : nullptr;
    if (file == nullptr) {
        std::string const message = "glmWriteMTL() failed: can't open file \"" + path + "\".";
        ASSERT_ALWAYS_MSG(file, message.c_str());
    }
    writeHeader(file, "#  Wavefront MTL generated by GLM library\n", "#  \n\n");
    for (unsigned i = 0; i < model->nummaterials; ++i) {
        ObjMaterial const& material = model->materials[i];
        // Only names, Ka, Kd, Ks and Ns are written; emissive values and textures are not.
        std::fprintf(file, "newmtl %s\n", nameOrEmpty(material.name));
        std::fprintf(file, "Ka %f %f %f\n", material.ambient[0], material.ambient[1],
                     material.ambient[2]);
        std::fprintf(file, "Kd %f %f %f\n", material.diffuse[0], material.diffuse[1],
                     material.diffuse[2]);
        std::fprintf(file, "Ks %f %f %f\n", material.specular[0], material.specular[1],
                     material.specular[2]);
        // Example: stored shininess 64 prints as Ns 500.000000, which the reader turns back into
        // 64.
        std::fprintf(file, "Ns %f\n", material.shininess / 128.0f * 1000.0f);
        std::fprintf(file, "\n");
    }
    std::fclose(file);
}

} // namespace

void glmWriteOBJ(GLMmodel* model, char const* filename, unsigned mode)
{
    assert(model);
    // correctMode prints its writing messages here; afterwards smooth and flat are never both set.
    mode = correctMode(model, mode, true);

    FILE* const file = std::fopen(filename, "w");
    if (file == nullptr) {
        std::fprintf(stderr, "glmWriteOBJ() failed: can't open file \"%s\" to write.\n", filename);
        Errors::exitWithFailure();
    }
    writeHeader(file, "#  Wavefront OBJ generated by GLM library\n", "#  \n");

    // The library line names the base name, and the library is written beside filename, not beside
    // the model's source file.
    if ((mode & GLM_MATERIAL) && model->mtllibname != nullptr) {
        std::string const baseName = libraryBaseName(model->mtllibname);
        std::fprintf(file, "\nmtllib %s\n\n", baseName.c_str());
        // A failure while writing the library closes the OBJ file before the exception travels on.
        try {
            writeMTL(model, filename, baseName);
        } catch (...) {
            std::fclose(file);
            throw;
        }
    }

    std::fprintf(file, "\n");
    std::fprintf(file, "# %u vertices\n", model->numvertices);
    for (unsigned i = 1; i <= model->numvertices; ++i)
        std::fprintf(file, "v %f %f %f\n", model->vertices[3 * i + 0], model->vertices[3 * i + 1],
                     model->vertices[3 * i + 2]);

    // In flat mode the facet normals become the vn list, which is why the flat face formats below
    // use findex as the normal index.
    if (mode & GLM_SMOOTH) {
        std::fprintf(file, "\n");
        std::fprintf(file, "# %u normals\n", model->numnormals);
        for (unsigned i = 1; i <= model->numnormals; ++i)
            std::fprintf(file, "vn %f %f %f\n", model->normals[3 * i + 0],
                         model->normals[3 * i + 1], model->normals[3 * i + 2]);
    } else if (mode & GLM_FLAT) {
        std::fprintf(file, "\n");
        std::fprintf(file, "# %u normals\n", model->numfacetnorms);
        for (unsigned i = 1; i <= model->numfacetnorms; ++i)
            std::fprintf(file, "vn %f %f %f\n", model->facetnorms[3 * i + 0],
                         model->facetnorms[3 * i + 1], model->facetnorms[3 * i + 2]);
    }

    if (mode & GLM_TEXTURE) {
        std::fprintf(file, "\n");
        std::fprintf(file, "# %u texcoords\n", model->numtexcoords);
        for (unsigned i = 1; i <= model->numtexcoords; ++i)
            std::fprintf(file, "vt %f %f\n", model->texcoords[2 * i + 0],
                         model->texcoords[2 * i + 1]);
    }

    std::fprintf(file, "\n");
    std::fprintf(file, "# %u groups\n", model->numgroups);
    std::fprintf(file, "# %u faces (triangles)\n", model->numtriangles);
    std::fprintf(file, "\n");

    for (GLMgroup const* group = model->groups; group != nullptr; group = group->next) {
        std::fprintf(file, "g %s\n", group->name);
        // usemtl is written only for an index inside the material array.
        if ((mode & GLM_MATERIAL) && group->material < model->nummaterials)
            std::fprintf(file, "usemtl %s\n", nameOrEmpty(model->materials[group->material].name));
        for (unsigned i = 0; i < group->numtriangles; ++i) {
            ObjTriangle const& t = model->triangles[group->triangles[i]];
            // The face form follows the mode: texture adds /t, smooth adds the corner's normal
            // index and flat the triangle's facet index; flat with texture writes "f 1/4/2 2/5/2
            // 3/6/2" for a triangle with findex 2.
            if ((mode & GLM_SMOOTH) && (mode & GLM_TEXTURE))
                std::fprintf(file, "f %u/%u/%u %u/%u/%u %u/%u/%u\n", t.vindices[0], t.tindices[0],
                             t.nindices[0], t.vindices[1], t.tindices[1], t.nindices[1],
                             t.vindices[2], t.tindices[2], t.nindices[2]);
            else if ((mode & GLM_FLAT) && (mode & GLM_TEXTURE))
                std::fprintf(file, "f %u/%u/%u %u/%u/%u %u/%u/%u\n", t.vindices[0], t.tindices[0],
                             t.findex, t.vindices[1], t.tindices[1], t.findex, t.vindices[2],
                             t.tindices[2], t.findex);
            else if (mode & GLM_TEXTURE)
                std::fprintf(file, "f %u/%u %u/%u %u/%u\n", t.vindices[0], t.tindices[0],
                             t.vindices[1], t.tindices[1], t.vindices[2], t.tindices[2]);
            else if (mode & GLM_SMOOTH)
                std::fprintf(file, "f %u//%u %u//%u %u//%u\n", t.vindices[0], t.nindices[0],
                             t.vindices[1], t.nindices[1], t.vindices[2], t.nindices[2]);
            else if (mode & GLM_FLAT)
                std::fprintf(file, "f %u//%u %u//%u %u//%u\n", t.vindices[0], t.findex,
                             t.vindices[1], t.findex, t.vindices[2], t.findex);
            else
                std::fprintf(file, "f %u %u %u\n", t.vindices[0], t.vindices[1], t.vindices[2]);
        }
        std::fprintf(file, "\n");
    }
    std::fclose(file);
}

// ============================================================================
// Model library and ObjModel
// ============================================================================

std::vector<ObjModelLibraryElement> objModelLibrary;

ObjModel::ObjModel(const std::string& parFilename, float scale, float parMeshWeld,
                   size_t parCollisionMeshWeld)
    : libraryIndex(0)
{
    ASSERT_ALWAYS(parFilename != "");
    // Looked up by exact file name; entries are never removed, and an unloaded one has an empty
    // name, which the assertion above keeps any lookup from matching.
    for (size_t i = 0; i < objModelLibrary.size(); ++i) {
        if (objModelLibrary[i].filename == parFilename) {
            libraryIndex = i;
            objModelLibrary[i].nbUses++;
            std::cout << "Getting model '" << parFilename << "'" << std::endl;
            return;
        }
    }

    std::cout << "Loading model '" << parFilename << "' ... " << std::endl;
    // The collision weld distance must be at least the display weld; this holds only where assert
    // is active.
    assert(parCollisionMeshWeld >= parMeshWeld);
    GLMmodel* const model = glmReadOBJ(parFilename.c_str());
    if (scale != 1.0f)
        glmScale(model, scale);
    // Facet normals come first because glmVertexNormals needs them; with 90 degrees, facets
    // meeting at less than a right angle share smoothed normals.
    glmFacetNormals(model);
    glmVertexNormals(model, 90.0f);
    if (parMeshWeld > 0.0f)
        glmWeld(model, parMeshWeld);
    // The display list is compiled after the first weld and before the second, so drawing shows
    // the parMeshWeld mesh while the stored model, used by drawNoPosDebug and the intersection
    // tests, also carries the collision weld.
    unsigned const displayList = glmList(model, GLM_SMOOTH | GLM_TEXTURE | GLM_MATERIAL);
    // A parCollisionMeshWeld of 0 leaves the stored model as it was drawn.
    if (parCollisionMeshWeld != 0)
        glmWeld(model, static_cast<float>(parCollisionMeshWeld));

    ObjModelLibraryElement element;
    element.model = model;
    element.filename = parFilename;
    element.displayList = displayList;
    element.nbUses = 1;
    objModelLibrary.push_back(element);
    // An index rather than a pointer, so it stays valid when later push_backs reallocate the
    // vector.
    libraryIndex = objModelLibrary.size() - 1;
    std::cout << "...loading model done" << std::endl;
}

ObjModel::~ObjModel()
{
    // Entries are only emptied, never erased, so other models' indices keep pointing at their own
    // entries.
    ObjModelLibraryElement& element = objModelLibrary[libraryIndex];
    element.nbUses--;
    ASSERT_ALWAYS(element.nbUses >= 0);
    if (element.nbUses > 0) {
        std::cout << "Ungetting model '" << element.filename << "'" << std::endl;
        return;
    }
    std::cout << "Unloading model " << element.filename << " ..." << std::endl;
    glDeleteLists(element.displayList, 1);
    glmDelete(element.model);
    element.model = nullptr;
    // The empty name keeps this entry from matching a later load of the same file, which appends a
    // fresh entry instead.
    element.filename = "";
    std::cout << "... unloading model done" << std::endl;
}

void ObjModel::drawNoPos() const
{
    // Replays the list compiled at load time; position and transforms are whatever the GL state
    // holds.
    glCallList(objModelLibrary[libraryIndex].displayList);
}

void ObjModel::drawNoPosDebug() const
{
    // Draws the stored model directly, with both welds applied and smooth normals only.
    glmDraw(objModelLibrary[libraryIndex].model, GLM_SMOOTH);
}

bool ObjModel::isThere3DIntersection(const BasicVector<3u, float>& from,
                                     const BasicVector<3u, float>& to,
                                     BasicVector<3u, float>& hit) const
{
    // The entry's model must still be loaded and carry facet normals, which the constructor
    // computes.
    GLMmodel const* const model = objModelLibrary[libraryIndex].model;
    ASSERT_ALWAYS(model);
    ASSERT_ALWAYS(model->facetnorms);
    return isThereMeshIntersection(*model, from, to, hit);
}

namespace {

typedef BasicVector<3u, float> Point3;

float dot(float const* n, Point3 const& p)
{
    return n[0] * p[0] + n[1] * p[1] + n[2] * p[2];
}

// Exact float equality, with no tolerance.
bool samePoint(Point3 const& a, Point3 const& b)
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

// True when the projected corners all share their p value, all share their q value, or two of them
// coincide in the projection.
bool degenerateProjection(Point3 const* corners, int p, int q)
{
    Point3 const& a = corners[0];
    Point3 const& b = corners[1];
    Point3 const& c = corners[2];
    if (a[p] == b[p] && b[p] == c[p])
        return true;
    if (a[q] == b[q] && b[q] == c[q])
        return true;
    return (a[p] == b[p] && a[q] == b[q]) || (b[p] == c[p] && b[q] == c[q]) ||
           (a[p] == c[p] && a[q] == c[q]);
}

// cross(e1 - o, e2 - o) in the projection onto axes (p, q).
float cross2(Point3 const& o, Point3 const& e1, Point3 const& e2, int p, int q)
{
    // Positive when e2 lies counter-clockwise from e1 around o in the (p, q) plane, negative when
    // clockwise, zero when the three are collinear.
    float const ap = e1[p] - o[p];
    float const aq = e1[q] - o[q];
    float const bp = e2[p] - o[p];
    float const bq = e2[q] - o[q];
    return ap * bq - aq * bp;
}

} // namespace

// Checks triangles in array order and returns the first hit, which need not be the one nearest
// from; hit is written only on success.
bool ObjModel::isThereMeshIntersection(GLMmodel const& mesh, const BasicVector<3u, float>& from,
                                       const BasicVector<3u, float>& to,
                                       BasicVector<3u, float>& hit)
{
    // Projection planes tried in order: xy, xz, yz; the first in which the triangle does not
    // degenerate is used.
    static int const projections[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    Point3 const direction = to - from;
    for (unsigned i = 0; i < mesh.numtriangles; ++i) {
        ObjTriangle const& triangle = mesh.triangles[i];
        Point3 corners[3];
        for (int k = 0; k < 3; ++k) {
            float const* const vertex = &mesh.vertices[3 * triangle.vindices[k]];
            corners[k] = Point3(vertex[0], vertex[1], vertex[2]);
        }
        Point3 const& a = corners[0];
        Point3 const& b = corners[1];
        Point3 const& c = corners[2];
        // Triangles with two equal corners are skipped before a plane is built from them.
        if (samePoint(a, b) || samePoint(b, c) || samePoint(a, c))
            continue;

        float const* const n = &mesh.facetnorms[3 * triangle.findex];
        // The plane n . x + d = 0 through corner a, with the facet normal from glmFacetNormals.
        float const d = -dot(n, a);
        float const towardPlane = dot(n, direction);
        // A segment parallel to the plane never crosses it at one point.
        if (towardPlane == 0.0f)
            continue;
        // t places the crossing on the line through to along direction: with a triangle in z = 0,
        // n (0,0,1), from (0,0,5) and to (0,0,-5), direction is (0,0,-10), t is -0.5 and h is
        // (0,0,0).
        float const t = -(dot(n, to) + d) / towardPlane;
        Point3 const h = to + direction * t;

        int chosen = -1;
        for (int j = 0; j < 3 && chosen < 0; ++j)
            if (!degenerateProjection(corners, projections[j][0], projections[j][1]))
                chosen = j;
        if (chosen < 0)
            continue;
        int const p = projections[chosen][0];
        int const q = projections[chosen][1];

        // h must lie on the same side of each edge as the opposite corner; the >= 0 lets points on
        // an edge or corner count as inside.
        if (!(cross2(b, c, h, p, q) * cross2(b, c, a, p, q) >= 0.0f))
            continue;
        if (!(cross2(a, c, h, p, q) * cross2(a, c, b, p, q) >= 0.0f))
            continue;
        if (!(cross2(a, b, h, p, q) * cross2(a, b, c, p, q) >= 0.0f))
            continue;

        // Distances are compared as whole units: less than one unit from the
        // plane counts as on it.
        float const s1 = dot(n, from) + d;
        // Example: with the plane z = 0, from at z 5 and to at z 2 are both above and miss, while
        // to at z 0.5 is within a unit of the plane and the segment counts as crossing.
        float const s2 = dot(n, to) + d;
        bool const bothAbove = s1 >= 1.0f && s2 >= 1.0f;
        bool const bothBelow = s1 <= -1.0f && s2 <= -1.0f;
        if (bothAbove || bothBelow)
            continue;
        hit = h;
        return true;
    }
    return false;
}
