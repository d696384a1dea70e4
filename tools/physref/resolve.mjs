// Lets Node load babylon-mmd's ES modules, whose relative imports leave out the ".js" a bundler would add.
import { register } from "node:module";
register("./resolve-hooks.mjs", import.meta.url);
