// Wavefront OBJ models with their MTL material libraries: the plain records
// the reader fills and the glm functions that read, process, draw, write and
// free them. Arrays of vertices, normals, texture coordinates and facet
// normals are 1-based (element 0 exists and stays unused); triangles,
// materials and group triangle lists are 0-based. A GLMmodel owns all of its
// arrays, names and material texture sprites.
#ifndef KELVANE_GLM_H
#define KELVANE_GLM_H

class Sprite;

// Mode bits of glmDraw and glmWriteOBJ.
#define GLM_NONE (0)
#define GLM_FLAT (1 << 0)
#define GLM_SMOOTH (1 << 1)
#define GLM_TEXTURE (1 << 2)
#define GLM_COLOR (1 << 3)
#define GLM_MATERIAL (1 << 4)

struct ObjMaterial {
    char* name;
    float diffuse[4];
    float ambient[4];
    float specular[4];
    float emissive[4]; // neither read nor used
    float shininess; // OpenGL scale, 0 to 128
    Sprite* texture; // from the sprite manager; null when none
    float textureScale[3];
    bool textureFromMapKa; // a map_Ka line wins over every other texture line
};

struct ObjTriangle {
    unsigned vindices[3];
    unsigned nindices[3];
    unsigned tindices[3];
    unsigned findex;
};

struct GLMgroup {
    char* name;
    unsigned numtriangles;
    unsigned* triangles; // positions in the model's triangle array
    unsigned material;
    GLMgroup* next;
};

struct GLMmodel {
    char* pathname;
    char* mtllibname; // null when the file names no library

    unsigned numvertices;
    float* vertices; // (numvertices + 1) * 3

    unsigned numnormals;
    float* normals; // (numnormals + 1) * 3, null when none

    unsigned numtexcoords;
    float* texcoords; // (numtexcoords + 1) * 2 as (u, 1 - v), null when none

    unsigned numfacetnorms;
    float* facetnorms; // (numfacetnorms + 1) * 3, null until glmFacetNormals

    unsigned numtriangles;
    ObjTriangle* triangles;

    unsigned nummaterials;
    ObjMaterial* materials; // material 0 is "default"; null when no library was read

    unsigned numgroups;
    GLMgroup* groups; // newest first, "default" last

    float position[3];
};

// Material textures are sprites of the device's sprite manager. A program
// without a device (the fuzz target, pure tests) may put its own pair in place;
// passing null functions restores the sprite manager.
typedef Sprite* (*GlmCreateTexture)(char const* path);
typedef void (*GlmReleaseTexture)(Sprite* texture);
void glmSetTextureFunctions(GlmCreateTexture create, GlmReleaseTexture release);

// ---- reading and processing ----
// Reads the OBJ file and, through its material-library statement, the MTL file
// beside it. A file that can't be opened or can't be read as a model ends in
// the fatal report; an unknown 'v' statement ends the program with status 1.
// Never returns null.
GLMmodel* glmReadOBJ(char const* path);
void glmFacetNormals(GLMmodel* model);
// Replaces the normals: facets less than angle degrees from a vertex's
// reference facet share one smoothed normal there. Needs facet normals.
void glmVertexNormals(GLMmodel* model, float angle);
// Merges vertices closer than epsilon on every axis.
void glmWeld(GLMmodel* model, float epsilon);
// New 1-based array of the distinct vectors of a 1-based array; *count becomes
// their number. The caller frees it with delete[].
float* glmWeldVectors(float* vectors, unsigned* count, float epsilon);
// Immediate-mode drawing; needs a current GL context.
void glmDraw(GLMmodel* model, unsigned mode);
// Frees the model and gives its material textures back.
void glmDelete(GLMmodel* model);

// ---- lookups, transformations, writing ----
unsigned glmList(GLMmodel* model, unsigned mode);
unsigned glmFindMaterial(GLMmodel* model, char const* name);
GLMgroup* glmFindGroup(GLMmodel* model, char const* name);
GLMgroup* glmAddGroup(GLMmodel* model, char const* name);
void glmScale(GLMmodel* model, float factor);
void glmReverseWinding(GLMmodel* model);
void glmDimensions(GLMmodel* model, float* dimensions);
float glmUnitize(GLMmodel* model);
void glmLinearTexture(GLMmodel* model);
void glmSpheremapTexture(GLMmodel* model);
void glmCross(float const* u, float const* v, float* n);
float glmDot(float const* u, float const* v);
// Leaves a zero vector as it is.
void glmNormalize(float* v);
// Writes the model as OBJ and, with the material bit, its library beside it
// under the library's own base name.
void glmWriteOBJ(GLMmodel* model, char const* filename, unsigned mode);

#endif
