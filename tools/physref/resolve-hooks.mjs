// Resolves extension-less relative imports of the bundled ES modules by trying ".js" and "/index.js".
export async function resolve(specifier, context, next) {
  try {
    return await next(specifier, context);
  } catch (e) {
    if (e.code !== "ERR_MODULE_NOT_FOUND" && e.code !== "ERR_UNSUPPORTED_DIR_IMPORT") throw e;
    for (const suffix of [".js", "/index.js"]) {
      try { return await next(specifier + suffix, context); } catch { /* next */ }
    }
    throw e;
  }
}
