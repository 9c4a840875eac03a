package com.tolvar.vandrel.forte4java;

/** Version-control status of paths, asked of the product through the native library. */
public class VdFileSystem {
    static {
        // A host may name the library file; otherwise it is looked up on java.library.path.
        String path = System.getProperty("vdf4j.library");
        if (path != null && !path.isEmpty()) {
            System.load(path);
        } else {
            System.loadLibrary("vdf4j");
        }
    }

    /**
     * The status code (0 to 6) of a path. Throws an Exception whose text starts with
     * "Not a VOB object:" and carries the product's messages when the path is no repository
     * object, and a NullPointerException for a null path.
     */
    public native int getFileStatus(String path) throws Exception;
}
